/*
 * Checks how the help engine finds the context number and help file that belong to a widget, and
 * how it brings up a topic. Widgets carry both values as the dynamic properties HelpContext and
 * HelpFile, and the lookups climb from the asked widget to those above it. Requests are collected
 * by a TFakeHelp in one test, while the window tests call THelpEngine::Current() and then look for
 * the shown browser among the application's top-level widgets. Browsers left open are closed after
 * each test, so that the next search does not find an old one.
 */
#include "platform/Application.h"
#include "platform/HelpEngine.h"
#include "tests/platform/FakeHelp.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include "tests/platform/UnderWine.h"

#include <QTest>
#include <QTextBrowser>
#include <QWindow>

namespace {
// Finds the browser by type and visibility, since ShowTopic() is not asked for it. A closed
// browser that still exists is passed over, and nullptr means that none is on screen.
QTextBrowser *HelpWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *b = qobject_cast<QTextBrowser *>(w); b && b->isVisible())
            return b;
    return nullptr;
}
} // namespace

class THelpEngineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs this after each test function and data row, failed ones too. The loop ends
    // because a closed window is no longer visible to HelpWindow().
    void cleanup()
    {
        while (QTextBrowser *help = HelpWindow())
            help->close();
    }

    void ContextOfNearestParent()
    {
        QWidget window;
        auto *panel = new QWidget(&window);
        auto *inner = new QWidget(panel);
        auto *own = new QWidget(panel);
        own->setProperty("HelpContext", 7);
        // With no property on inner, panel or window, the context is 0.
        QCOMPARE(THelpEngine::ContextOf(inner), 0);
        window.setProperty("HelpContext", 1);
        QCOMPARE(THelpEngine::ContextOf(inner), 1);
        QCOMPARE(THelpEngine::ContextOf(own), 7);
        // The nearest value wins: inner now lies under panel (3) and window (1), and gets 3.
        panel->setProperty("HelpContext", 3);
        QCOMPARE(THelpEngine::ContextOf(inner), 3);
    }

    void HelpFileOfWindowOrApplication()
    {
        // The application's file is the fallback while no widget above the child names one. It
        // stays set after this test.
        Application().SetHelpFile(QStringLiteral("App.hlp"));
        QWidget window;
        auto *child = new QWidget(&window);
        QCOMPARE(THelpEngine::HelpFileOf(child), QStringLiteral("App.hlp"));
        window.setProperty("HelpFile", QStringLiteral("Lumo.hlp"));
        QCOMPARE(THelpEngine::HelpFileOf(child), QStringLiteral("Lumo.hlp"));
    }

    void InvokeHelpAsksForTheContext()
    {
        TFakeHelp help;
        QWidget window;
        window.setProperty("HelpFile", QStringLiteral("Lumo.hlp"));
        auto *child = new QWidget(&window);
        THelpEngine::InvokeHelp(child);
        // The help file alone is not enough: context 0 sends no request.
        QVERIFY(help.Requests.isEmpty()); // no context, no help
        window.setProperty("HelpContext", 1);
        THelpEngine::InvokeHelp(child);
        QCOMPARE(help.Requests.size(), 1);
        QCOMPARE(help.Requests[0], qMakePair(QStringLiteral("Lumo.hlp"), 1));
    }

    void MissingHelpFileIsAnError()
    {
        // The name must match no help document, as the exception is the expected result.
        QVERIFY_THROWS_EXCEPTION(EFOpenError, THelpEngine::Current().ShowTopic(QStringLiteral("Nothing.hlp"), 1));
    }

    void HelpWindowOverTheAskingWindow_data()
    {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<bool>("centred");
        QTest::newRow("window in the middle") << QRect(77, 200, 646, 166) << true;
        QTest::newRow("window off the middle") << QRect(350, 250, 300, 150) << true;
        // Centred, the help window would stick out of the screen: it stays on it.
        QTest::newRow("small window in a corner") << QRect(0, 0, 120, 80) << false;
    }

    void HelpWindowOverTheAskingWindow()
    {
        QFETCH(QRect, owner);
        QFETCH(bool, centred);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The rows together need an available area that starts at 0,0 and is at least 723 wide (77
        // + 646) and 400 high (250 + 150).
        QVERIFY2(screen.contains(owner), "the screen is too small for the test");

        QWidget window;
        window.setGeometry(owner);
        window.show();
        // ShowTopic() takes no owner, so the asking window has to be the active one before the
        // call.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        THelpEngine::Current().ShowTopic(QStringLiteral("Lumo.hlp"), 1);
        // A QPointer, because closing may delete the browser: the check after Escape accepts a
        // null pointer as well as a hidden window.
        QPointer<QTextBrowser> help = HelpWindow();
        QVERIFY(help);
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // Its window belongs to the asking one, where a compositor places it.
        QCOMPARE(help->windowHandle()->transientParent(), window.windowHandle());

        const QRect shown = help->frameGeometry();
        QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("help at %1,%2 %3x%4")
                                                        .arg(shown.x()).arg(shown.y())
                                                        .arg(shown.width()).arg(shown.height())));
        // The window frame, unknown until the window is first shown, may
        // shift it by its width. Under Wine no window manager frames the
        // windows, and Wine's own frames shift them further.
        if (UnderWine())
            qInfo("under Wine no window manager places the windows: where it stands is not checked");
        else if (centred)
            QVERIFY2((shown.center() - window.frameGeometry().center()).manhattanLength() <= 6,
                     qPrintable(QStringLiteral("help at %1,%2 %3x%4, window %5,%6 %7x%8")
                                   .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                   .arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                   .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));
        else
            QVERIFY((shown.topLeft() - screen.topLeft()).manhattanLength() <= 6);

        // Escape closes it.
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keyClick(help, Qt::Key_Escape);
        QTRY_VERIFY(!help || !help->isVisible());
    }

    void DocumentNamedAfterTheHelpFile()
    {
        QCOMPARE(THelpEngine::DocumentOf(QStringLiteral("Lumo.hlp")), QStringLiteral(":/help/Lumo.html"));
        // The directory is dropped and the extension is replaced whatever its case, while the base
        // name keeps its capitals.
        QCOMPARE(THelpEngine::DocumentOf(QStringLiteral("dir/Other.HLP")), QStringLiteral(":/help/Other.html"));
    }
};

QTEST_MAIN(THelpEngineTest)
#include "tst_HelpEngine.moc"
