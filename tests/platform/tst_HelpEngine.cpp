#include "platform/Application.h"
#include "platform/HelpEngine.h"
#include "tests/platform/FakeHelp.h"

#include <QTest>

class THelpEngineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ContextOfNearestParent()
    {
        QWidget window;
        auto *panel = new QWidget(&window);
        auto *inner = new QWidget(panel);
        auto *own = new QWidget(panel);
        own->setProperty("HelpContext", 7);
        QCOMPARE(THelpEngine::ContextOf(inner), 0);
        window.setProperty("HelpContext", 1);
        QCOMPARE(THelpEngine::ContextOf(inner), 1);
        QCOMPARE(THelpEngine::ContextOf(own), 7);
        panel->setProperty("HelpContext", 3);
        QCOMPARE(THelpEngine::ContextOf(inner), 3);
    }

    void HelpFileOfWindowOrApplication()
    {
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
        QVERIFY(help.Requests.isEmpty()); // no context, no help
        window.setProperty("HelpContext", 1);
        THelpEngine::InvokeHelp(child);
        QCOMPARE(help.Requests.size(), 1);
        QCOMPARE(help.Requests[0], qMakePair(QStringLiteral("Lumo.hlp"), 1));
    }

    void MissingHelpFileIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(EFOpenError, THelpEngine::Current().ShowTopic(QStringLiteral("Nothing.hlp"), 1));
    }

    void DocumentNamedAfterTheHelpFile()
    {
        QCOMPARE(THelpEngine::DocumentOf(QStringLiteral("Lumo.hlp")), QStringLiteral(":/help/Lumo.html"));
        QCOMPARE(THelpEngine::DocumentOf(QStringLiteral("dir/Other.HLP")), QStringLiteral(":/help/Other.html"));
    }
};

QTEST_MAIN(THelpEngineTest)
#include "tst_HelpEngine.moc"
