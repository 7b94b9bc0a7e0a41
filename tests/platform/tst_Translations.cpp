/*
 * Checks that the program reads in Russian even where the system locale is English: its own texts,
 * the context menu of the edit field, message box buttons and file dialog buttons. The
 * translations are installed once before the first test and the others rely on them. Menus and
 * dialogs are opened for real, and a polling timer finds the open window, collects its captions
 * and closes it, since a modal box blocks the code that opened it.
 */
#include "link/BoardConnection.h"
#include "platform/Dialogs.h"
#include "platform/FileDialog.h"
#include "platform/controls/RichEdit.h"
#include "platform/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <functional>

namespace {

// A caption as the user reads it: without the mnemonic's ampersand and the
// shortcut Qt appends after a tab.
QString Shown(QString text)
{
    // Cutting at the tab drops the shortcut and removing the ampersand drops the mnemonic:
    // "&Undo\tCtrl+Z" becomes "Undo".
    text = text.section(u'\t', 0, 0);
    text.remove(u'&');
    return text;
}

// Runs Look on the modal box or popup that Open shows, then lets Close end it.
// Open may run the box's own loop (a modal box) or return at once (a popup).
void WhileShown(const std::function<void()> &Open, const std::function<void(QWidget *)> &Look,
                const std::function<void(QWidget *)> &Close)
{
    // Set once the window has been handled; it stops later ticks and tells the wait at the end
    // that the work is done.
    bool looked = false;
    QTimer poll;
    poll.setInterval(10);
    // The timer must be running before Open is called, because a modal box does not return until
    // it is closed. Its ticks are then delivered by the box's own event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // A popup is looked for first, since it lies on top of a modal window if both exist.
        QWidget *shown = QApplication::activePopupWidget();
        if (!shown)
            shown = QApplication::activeModalWidget();
        if (!shown || looked)
            return;
        // Set before the callbacks run, so that a tick arriving while they process events does not
        // handle the window a second time.
        looked = true;
        Look(shown);
        Close(shown);
    });
    poll.start();
    Open();
    // After a modal box this holds at once. After a popup Open has already returned, so this wait
    // runs the event loop in which the timer fires.
    QTRY_VERIFY(looked);
}

// Collects the captions of buttons the user can see; hidden buttons and those with an icon but no
// text are left out. The order is that of the child objects, not of the screen.
QStringList ButtonTexts(QWidget *box)
{
    QStringList texts;
    for (const QAbstractButton *b : box->findChildren<QAbstractButton *>())
        if (b->isVisible() && !b->text().isEmpty())
            texts.append(Shown(b->text()));
    return texts;
}

} // namespace

class TTranslationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As on a desktop set to English: the program is Russian all the same.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Besides loading the texts, this call has to replace the English default locale set
        // above, which the next line checks.
        QVERIFY(InstallRussianTranslations());
        QCOMPARE(QLocale().language(), QLocale::Russian);
    }

    // Ours and Qt's, once each.
    void InstallingTwiceKeepsOneTranslatorEach()
    {
        // This is the second call, after the one in initTestCase. The count below covers
        // translators that are children of the application object.
        QVERIFY(InstallRussianTranslations());
        QCOMPARE(qApp->findChildren<QTranslator *>().size(), 2);
    }

    // Our own words, whose source texts are English, read in Russian.
    void OwnWords()
    {
        // A connection that has just been made has no destination yet, so it answers with its
        // translated placeholder text.
        QCOMPARE(TBoardConnection().Destination(), QStringLiteral("табло не выбрано"));
    }

    // One row per caption, so a missing translation is reported under the name of its menu entry.
    // The menu is opened again for each row.
    void FieldContextMenu_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("undo") << QStringLiteral("Отменить действие");
        QTest::newRow("redo") << QStringLiteral("Повторить действие");
        QTest::newRow("cut") << QStringLiteral("Вырезать");
        QTest::newRow("copy") << QStringLiteral("Копировать");
        QTest::newRow("paste") << QStringLiteral("Вставить");
        QTest::newRow("delete") << QStringLiteral("Удалить");
        QTest::newRow("select all") << QStringLiteral("Выделить всё");
    }

    void FieldContextMenu()
    {
        QFETCH(QString, caption);
        TRichEdit edit;
        edit.resize(300, 40);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));

        QStringList captions;
        WhileShown(
            [&] {
                // The right button's menu, as the user opens it.
                QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                        edit.viewport()->mapToGlobal(QPoint(10, 10)));
                // The event goes to the viewport, which is the part of a scrolling edit that
                // receives the mouse.
                QApplication::sendEvent(edit.viewport(), &event);
            },
            [&](QWidget *shown) {
                auto *menu = qobject_cast<QMenu *>(shown);
                QVERIFY(menu);
                // Separators carry no caption and are skipped.
                for (const QAction *a : menu->actions())
                    if (!a->isSeparator())
                        captions.append(Shown(a->text()));
            },
            [](QWidget *shown) { shown->close(); });
        // Checks for presence and not for the exact list, so further entries do no harm. On
        // failure the message shows the captions found.
        QVERIFY2(captions.contains(caption), qPrintable(captions.join(u'|')));
    }

    void MessageBoxButtons()
    {
        QStringList texts;
        QMessageBox::StandardButton answer = QMessageBox::NoButton;
        WhileShown(
            [&] {
                // The answer is assigned when the box closes, that is after the click made by the
                // last callback below.
                answer = TDialogs::Current().MessageBox(nullptr, QStringLiteral("Бегущая строка"),
                                                        QStringLiteral("Сохранить текущие изменения ?"),
                                                        QMessageBox::Question,
                                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                        QMessageBox::Yes);
            },
            [&](QWidget *shown) { texts = ButtonTexts(shown); },
            [](QWidget *shown) {
                // The user answers with the button that reads "Нет".
                for (QAbstractButton *b : shown->findChildren<QAbstractButton *>())
                    if (Shown(b->text()) == QStringLiteral("Нет"))
                        b->click();
            });
        // The order of the buttons depends on the platform's style, so the captions are sorted
        // before the comparison.
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
        // The default button is Yes, so No can come only from the button found by its Russian
        // caption. This ties the translated text to the right answer.
        QCOMPARE(answer, QMessageBox::No);
    }

    void FileDialogButtons_data()
    {
        // The dialog kind travels through the table as an int and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("accept");
        QTest::newRow("open") << int(TFileDialog::TKind::Open) << QStringLiteral("Открыть");
        QTest::newRow("save") << int(TFileDialog::TKind::Save) << QStringLiteral("Сохранить");
    }

    void FileDialogButtons()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows shows a file dialog of its own, which is no widget a test can reach");
#endif
        QFETCH(int, kind);
        QFETCH(QString, accept);
        TFileDialog dialog{TFileDialog::TKind(kind)};
        dialog.Filter = QStringLiteral("Текст RTF|*.rtf");
        dialog.InitialDir = QDir::tempPath();
        QStringList texts;
        // Starts as true, so that the final check passes only if the rejected dialog really
        // returned false.
        bool confirmed = true;
        // Rejecting the dialog ends its modal loop as Cancel would, and ExecuteFileDialog then
        // returns.
        WhileShown([&] { confirmed = TDialogs::Current().ExecuteFileDialog(nullptr, dialog); },
                   [&](QWidget *shown) { texts = ButtonTexts(shown); },
                   [](QWidget *shown) { qobject_cast<QDialog *>(shown)->reject(); });
        QVERIFY2(texts.contains(accept), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(QStringLiteral("Отмена")), qPrintable(texts.join(u'|')));
        QVERIFY(!confirmed);
    }
};

QTEST_MAIN(TTranslationsTest)
#include "tst_Translations.moc"
