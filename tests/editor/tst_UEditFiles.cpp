// The document commands of the main window, driven through its buttons,
// menu and close with the dialogs answered by TFakeDialogs, and the question
// before a changed text is lost also answered in Qt's real box.
#include "editor/UEdit.h"
#include "tests/editor/ShownForm.h"
#include "platform/Application.h"
#include "text/codepages/CodePage1251.h"
#include "platform/Translations.h"
#include "tests/platform/FakeDialogs.h"
#include "tests/platform/LockedFolder.h"
#include "tests/platform/SystemWords.h"
#include "tests/platform/FieldDump.h"

#include <QAbstractButton>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <memory>

namespace {

// The form's title is spelled out again in CaptionOf and NewCaption, so a new program title has to
// be changed in all three places. CheckBox expects this one as the title of the boxes it looks at.
const QString Title = QStringLiteral("Бегущая строка");
const QString Question = QStringLiteral("Сохранить текущие изменения ?");
const QString NewCaption = QStringLiteral("Бегущая строка - Новый.");

// The caption carries the full path, as OpenFile or the dialog received it, not the bare file
// name.
QString CaptionOf(const QString &file)
{
    return QStringLiteral("Бегущая строка - ") + file;
}

// Red "ab" in a large size, green flashing "cd" in a small one.
const QByteArray SizedRtf = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Courier New;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green255\\blue0;}"
                            "\\f0\\fs40\\cf1 ab\\fs16\\cf2\\ul cd}";

// File dialogs answered as TFakeDialogs does, message boxes shown for real
// (and remembered).
class TRealMessageBoxes : public TFakeDialogs
{
public:
    // The box is remembered before it is shown, because the call below blocks until someone
    // answers it. Calling TDialogs::MessageBox by its qualified name goes past the fake's ready
    // answer, so Answer has no effect while this class is in use.
    QMessageBox::StandardButton MessageBox(QWidget *parent, const QString &title, const QString &text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) override
    {
        Boxes.append({title, text, icon});
        return TDialogs::MessageBox(parent, title, text, icon, buttons, defaultButton);
    }
};

} // namespace

// Qt Test runs the private slots in order and calls init and cleanup around each of them, and
// around each row of a _data function. So each row starts with its own temporary folder, dialogs
// and form, and nothing typed or saved in one row reaches the next. A test sets the answers in
// FDialogs first, then works the form, then compares the form, the files on disk and the boxes and
// dialogs that FDialogs recorded.
class TEditFilesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FTemp;
    std::unique_ptr<TFakeDialogs> FDialogs;
    std::unique_ptr<TEditForm> FForm;

    // The form has to be shown and active before keys and clicks are sent to it. The reference
    // stays good only until FForm is reset or given another form.
    TEditForm &ShownForm()
    {
        ShowActive(*FForm);
        return *FForm;
    }

    QString Path(const QString &name) const { return FTemp->filePath(name); }
    // The file is written at once and its full path returned, so a test can both prepare a file
    // and name it in one expression.
    QString Write(const QString &name, const QByteArray &bytes) const { return WriteFile(*FTemp, name, bytes); }

    // The form showing start.rtf, unchanged, or changed by typing when asked.
    TEditForm &FormWithStartFile(bool changed)
    {
        // OpenFile is called directly, without a button, so no file dialog is recorded and the
        // tests can count from zero. The caret stands at the start after opening, so the typed "x"
        // gives "xstart\r\n" for the changed case and "start\r\n" for the unchanged one.
        TEditForm &f = ShownForm();
        const QString start = Write(QStringLiteral("start.rtf"), "{\\rtf1 start}");
        f.OpenFile(start);
        if (changed)
            QTest::keyClicks(f.Edit, QStringLiteral("x"));
        return f;
    }

    // A file name under a plain file: saving there fails.
    QString UnwritablePath() const
    {
        // The path treats the file "plain" as a folder, so creating plain/doc.rtf fails with
        // ENOTDIR. This does not depend on permissions, so it also holds when the tests run as
        // root.
        return Write(QStringLiteral("plain"), "x") + QStringLiteral("/doc.rtf");
    }

    static QByteArray TextOfFile(const QString &path)
    {
        // The file is read back through a second editor, so the comparison is made on the text and
        // not on the RTF bytes. The text comes with its line ends: a file saved from "new" gives
        // "new\r\n".
        TRichEdit edit;
        edit.Lines.LoadFromFile(path);
        return edit.Lines.Text();
    }

    // The box's button whose caption reads Text, mnemonic aside.
    static QAbstractButton *ButtonReading(QMessageBox *box, const QString &text)
    {
        // The ampersand is removed from a copy of the caption, so the button keeps its mnemonic.
        // With no match the result is null, and the caller has to deal with that.
        for (QAbstractButton *b : box->buttons())
            if (b->text().remove(u'&') == text)
                return b;
        return nullptr;
    }

    // Gives the form one of the commands that may lose changes: New, Open,
    // Exit, or "close" (the window closed).
    static void Issue(TEditForm &f, const QString &command)
    {
        // Any word other than the first three closes the window, so a misspelt command in a data
        // row would act as "close". While a real message box is up, this call does not return
        // until the box has been answered.
        if (command == QStringLiteral("New"))
            QTest::mouseClick(f.NewBtn, Qt::LeftButton);
        else if (command == QStringLiteral("Open"))
            QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        else if (command == QStringLiteral("Exit"))
            f.MExit->Click();
        else
            f.close();
    }

    // The index counts the boxes since FDialogs was created, so the question is 0 and an error
    // that follows it is 1. The QVERIFY and QCOMPARE macros return from this helper only: after a
    // failure here the test is marked as failed, but the calling function goes on.
    void CheckBox(int index, const QString &text, QMessageBox::Icon icon)
    {
        QVERIFY(FDialogs->Boxes.size() > index);
        QCOMPARE(FDialogs->Boxes[index].Title, Title);
        QCOMPARE(FDialogs->Boxes[index].Text, text);
        QCOMPARE(FDialogs->Boxes[index].Icon, icon);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt's own texts in Russian, as the program shows them.
        QVERIFY(InstallRussianTranslations());
        // CheckBox compares the title of each box with this one, so it is set before any form
        // exists.
        Application().SetTitle(Title);
        // The tests close the only window again and again. Without this line Qt would ask the
        // application to quit at the first such close, while later rows still need their event
        // loops.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void init()
    {
        FTemp = std::make_unique<QTemporaryDir>();
        // If the folder could not be made, init stops here with no dialogs and no form. The resets
        // in cleanup accept the empty pointers.
        QVERIFY(FTemp->isValid());
        // The program's settings (the last folder) in a folder of the test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FTemp->filePath(QStringLiteral("config")));
        // The dialogs are in place before the form is built, and so is the settings path above,
        // which has an effect only on QSettings objects created after it. Whatever the form reads
        // while it is constructed therefore comes from the test's folder.
        FDialogs = std::make_unique<TFakeDialogs>();
        FForm = std::make_unique<TEditForm>();
    }

    void cleanup()
    {
        // The reverse of the order in init: the form goes while the dialogs and the folder it was
        // using still exist, and the folder is removed last.
        FForm.reset();
        FDialogs.reset();
        FTemp.reset();
    }

    void TypingAndDeletingOneCharacter()
    {
        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("a"));
        QVERIFY(TextModified);
        // The casts give the three buttons one common type, which the braced list needs for the
        // loop.
        for (QWidget *w : {static_cast<QWidget *>(f.SaveBtn), static_cast<QWidget *>(f.ShowBtn),
                           static_cast<QWidget *>(f.PortBtn)})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(f.MShow->Enabled());
        QVERIFY(f.MPort->Enabled());
        // The total counts the line end as well: "a" and "\r\n" make 3. An empty field has no line
        // end, so the total is then 0 and not 2.
        QCOMPARE(f.StatusBar->PanelText(3), QStringLiteral("Всего - 3"));

        // Deleting the character brings back the empty text but does not take back the change:
        // SaveBtn follows TextModified, while the show and port commands follow whether there is
        // any text.
        QTest::keyClick(f.Edit, Qt::Key_Backspace);
        QVERIFY(TextModified);
        QVERIFY(f.SaveBtn->isEnabled());
        QVERIFY(!f.ShowBtn->isEnabled());
        QVERIFY(!f.PortBtn->isEnabled());
        QVERIFY(!f.MShow->Enabled());
        QVERIFY(!f.MPort->Enabled());
        QCOMPARE(f.StatusBar->PanelText(3), QStringLiteral("Всего - 0"));
        QVERIFY(FDialogs->Boxes.isEmpty());
    }

    // New, Open, Exit and closing the window all ask about a changed text the
    // same way; a Yes whose save is cancelled or fails stops the command.
    void QuestionBeforeChangesAreLost_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("changed");
        // The answer travels as an int and is turned back into a StandardButton in the test.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("save"); // "saved", "cancelled", "fails" or "" (no save dialog)
        QTest::addColumn<bool>("goesOn");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        const int cancel = QMessageBox::Cancel;
        // Four commands with six cases each give 24 rows. "Goes on" is expected in three of the
        // six: nothing was changed, the changes were given up, or they were saved.
        for (const char *command : {"New", "Open", "Exit", "close"}) {
            // The answer is Yes here although no question is expected. Should one appear, the row
            // fails at the check for an empty box list.
            QTest::addRow("%s, unchanged text: no question", command) << command << false << yes << "" << true;
            QTest::addRow("%s, No", command) << command << true << no << "" << true;
            QTest::addRow("%s, Cancel", command) << command << true << cancel << "" << false;
            QTest::addRow("%s, Yes and saved", command) << command << true << yes << "saved" << true;
            QTest::addRow("%s, Yes, save dialog cancelled", command) << command << true << yes << "cancelled" << false;
            QTest::addRow("%s, Yes, save fails", command) << command << true << yes << "fails" << false;
        }
    }

    void QuestionBeforeChangesAreLost()
    {
        QFETCH(QString, command);
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(QString, save);
        QFETCH(bool, goesOn);

        // The state before the command is kept in start and before, since a stopped command must
        // leave exactly that caption and that text behind.
        TEditForm &f = FormWithStartFile(changed);
        const QString start = Path(QStringLiteral("start.rtf"));
        const QByteArray before = f.Edit->Lines.Text();
        const QString other = Write(QStringLiteral("other.rtf"), "{\\rtf1 other}");
        // UnwritablePath is called only for the "fails" rows, so only they have the file "plain"
        // in their folder.
        const QString saveTo = save == QStringLiteral("fails") ? UnwritablePath() : Path(QStringLiteral("saved.rtf"));
        FDialogs->Answer = QMessageBox::StandardButton(answer);
        if (!save.isEmpty())
            FDialogs->FileNames.append(save == QStringLiteral("cancelled") ? QString() : saveTo);
        // FileNames is used up in order, one name for each file dialog. In "Open, Yes and saved"
        // the save dialog takes saved.rtf and the open dialog then takes other.rtf; an empty name
        // stands for a cancelled dialog. With the answer No no save dialog appears, so nothing may
        // be queued for it, or Open would take that name.
        FDialogs->FileNames.append(other); // for Open's own dialog

        Issue(f, command);

        if (changed)
            CheckBox(0, Question, QMessageBox::Question);
        else
            QVERIFY(FDialogs->Boxes.isEmpty());
        // value(0) gives an empty record when no file dialog was shown, so a missing dialog ends
        // in a failed comparison and not in an index outside the list.
        if (!save.isEmpty())
            QCOMPARE(FDialogs->FileDialogs.value(0).Title, QStringLiteral("Сохранить как ..."));
        if (save == QStringLiteral("saved"))
            QCOMPARE(TextOfFile(saveTo), before);
        // A failed save shows its error after the question, hence index 1. In the other rows the
        // exact number of boxes is checked, so an extra box fails the row. The two-argument arg()
        // puts in both texts in one pass, so a percent sign in the path is not taken for a
        // placeholder.
        if (save == QStringLiteral("fails"))
            CheckBox(1, QStringLiteral("Cannot create file %1: %2.").arg(saveTo, CreateWords(ENOTDIR)), QMessageBox::Critical);
        else
            QCOMPARE(FDialogs->Boxes.size(), changed ? 1 : 0);

        // A stopped command changes nothing: the window stays, the text and the caption are the
        // old ones, and the text still counts as changed, so the user can try again.
        if (!goesOn) {
            QVERIFY(f.isVisible());
            QCOMPARE(f.Edit->Lines.Text(), before);
            QVERIFY(TextModified);
            QVERIFY(f.SaveBtn->isEnabled());
            QCOMPARE(f.windowTitle(), CaptionOf(start));
            return;
        }
        if (command == QStringLiteral("New")) {
            QCOMPARE(f.Edit->Lines.Text(), QByteArray());
            QCOMPARE(f.windowTitle(), NewCaption);
        } else if (command == QStringLiteral("Open")) {
            QCOMPARE(f.Edit->Lines.Text(), QByteArray("other\r\n"));
            QCOMPARE(f.windowTitle(), CaptionOf(other));
        } else {
            // Exit and close only hide the window. FForm still owns the form, so it can be asked
            // here.
            QVERIFY(!f.isVisible());
            return;
        }
        // Only New and Open get this far, and both leave a document that counts as unchanged.
        QVERIFY(!TextModified);
        QVERIFY(!f.SaveBtn->isEnabled());
    }

    // The question in the real box: "Да", "Нет" and "Отмена", "Да" the
    // default. Escape, "Отмена" and closing the box back out of the command;
    // only "Нет" lets the changed text go.
    void QuestionBoxAnswers_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("way"); // "Escape", "close box", "Отмена", "Нет" or "Enter"
        QTest::addColumn<bool>("goesOn");
        // Four commands with five ways to answer give 20 rows. Only "Нет" and Enter let the
        // command go on.
        for (const char *command : {"New", "Open", "Exit", "close"}) {
            QTest::addRow("%s, Escape", command) << command << "Escape" << false;
            QTest::addRow("%s, box closed", command) << command << "close box" << false;
            QTest::addRow("%s, Отмена", command) << command << "Отмена" << false;
            QTest::addRow("%s, Нет", command) << command << "Нет" << true;
            QTest::addRow("%s, Enter: Да, saved", command) << command << "Enter" << true;
        }
    }

    void QuestionBoxAnswers()
    {
        QFETCH(QString, command);
        QFETCH(QString, way);
        QFETCH(bool, goesOn);
        // File dialogs still answered without showing; the message box is Qt's own.
        FDialogs.reset();
        // The old dialogs are already gone when the new ones are built. Assigning without the
        // reset above would construct the new object first and destroy the old one after it.
        FDialogs = std::make_unique<TRealMessageBoxes>();
        TEditForm &f = FormWithStartFile(true);
        const QString start = Path(QStringLiteral("start.rtf"));
        const QByteArray before = f.Edit->Lines.Text();
        const QString saved = Path(QStringLiteral("saved.rtf"));
        const QString other = Write(QStringLiteral("other.rtf"), "{\\rtf1 other}");
        // Only "Да" leads to a save dialog, so only the Enter rows may queue saved.rtf. In the
        // "Open, Нет" row it would be handed to the open dialog in place of other.rtf.
        if (way == QStringLiteral("Enter"))
            FDialogs->FileNames.append(saved);
        FDialogs->FileNames.append(other); // for Open's own dialog

        QStringList texts;
        QString defaultText;
        // The box is answered once. The timer goes on ticking every 10 ms until Issue returns, and
        // this flag makes the later ticks do nothing.
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        // Issue blocks while the box is up, but the box runs its own event loop, and the timer
        // fires inside it. That makes this handler the only place where the test can reach the
        // open box. The locals it captures by reference are declared before the timer, so they
        // outlive it, also when a check ends the test early.
        connect(&poll, &QTimer::timeout, this, [&] {
            // The result is null while no modal window is up, or when that window is not a message
            // box; the next tick then looks again.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || answered)
                return;
            // Set before the box is touched, so a tick that arrives while the key or click is
            // being handled cannot answer a second time.
            answered = true;
            // The captions and the default button are read first, because the answer below closes
            // the box.
            for (const QAbstractButton *b : box->buttons())
                texts.append(b->text().remove(u'&'));
            if (box->defaultButton())
                defaultText = box->defaultButton()->text().remove(u'&');
            // Escape and closing the box come to the same thing: QMessageBox takes its Cancel
            // button as the escape button. Return presses the default button, which is how the
            // Enter rows also show that "Да" is the default.
            if (way == QStringLiteral("Escape"))
                QTest::keyClick(box, Qt::Key_Escape);
            else if (way == QStringLiteral("close box"))
                box->close();
            else if (way == QStringLiteral("Enter"))
                QTest::keyClick(box, Qt::Key_Return);
            else if (QAbstractButton *b = ButtonReading(box, way))
                b->click();
            else
                box->done(QMessageBox::NoButton); // no such button: the texts below tell
        });
        poll.start();

        // This returns only after the timer has answered the box and the command has run to its
        // end or been stopped.
        Issue(f, command);
        poll.stop();

        QVERIFY(answered);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(FDialogs->Boxes.size(), 1);
        QCOMPARE(FDialogs->Boxes[0].Text, Question);
        if (!goesOn) {
            // Backing out of the question must not bring up a save or open dialog.
            QVERIFY(FDialogs->FileDialogs.isEmpty());
            QVERIFY(f.isVisible());
            QCOMPARE(f.Edit->Lines.Text(), before);
            QVERIFY(TextModified);
            QVERIFY(f.SaveBtn->isEnabled());
            QCOMPARE(f.windowTitle(), CaptionOf(start));
        } else {
            // Only Enter writes saved.rtf, with the text as it was before the command. After "Нет"
            // the file must not exist, so the changes were really dropped.
            if (way == QStringLiteral("Enter"))
                QCOMPARE(TextOfFile(saved), before);
            else
                QVERIFY(!QFile::exists(saved));
            if (command == QStringLiteral("New"))
                QCOMPARE(f.Edit->Lines.Text(), QByteArray());
            else if (command == QStringLiteral("Open"))
                QCOMPARE(f.Edit->Lines.Text(), QByteArray("other\r\n"));
            else
                QVERIFY(!f.isVisible());
        }
        // The order of the buttons in a message box depends on the platform's style, so the
        // captions are sorted before they are compared.
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}));
        QCOMPARE(defaultText, QStringLiteral("Да"));
    }

    // A menu command does what its button does; "Сохранить ..." works while
    // SaveBtn is disabled.
    void MenuCommands_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QByteArray>("text");
        // An empty dialog title means that the command shows no file dialog at all.
        QTest::newRow("Новый") << "MNew" << QString() << QByteArray();
        QTest::newRow("Загрузить ...") << "MLoad" << "Загрузить ..." << QByteArray("other\r\n");
        QTest::newRow("Сохранить ...") << "MSave" << "Сохранить как ..." << QByteArray("start\r\n");
    }

    void MenuCommands()
    {
        QFETCH(QString, item);
        QFETCH(QString, dialog);
        QFETCH(QByteArray, text);
        TEditForm &f = FormWithStartFile(false);
        // The text is unchanged, so the button is off while the menu item checked below is on.
        // This is what the MSave row depends on.
        QVERIFY(!f.SaveBtn->isEnabled());
        const QString other = Write(QStringLiteral("other.rtf"), "{\\rtf1 other}");
        // FileName answers each file dialog of the test, unlike FileNames, which is used up name
        // by name. For MNew it goes unused, since no dialog appears.
        FDialogs->FileName = item == QStringLiteral("MSave") ? Path(QStringLiteral("copy.rtf")) : other;
        TMenuItem *m = item == QStringLiteral("MNew") ? f.MNew : item == QStringLiteral("MLoad") ? f.MLoad : f.MSave;
        QVERIFY(m->Enabled());
        m->Click();
        QCOMPARE(FDialogs->FileDialogTitles, dialog.isEmpty() ? QStringList() : QStringList{dialog});
        QCOMPARE(f.Edit->Lines.Text(), text);
        QVERIFY(!TextModified);
        QVERIFY(!f.SaveBtn->isEnabled());
        if (item == QStringLiteral("MSave"))
            QCOMPARE(TextOfFile(Path(QStringLiteral("copy.rtf"))), text);
    }

    // The caption, SaveBtn, the proposed name and the folders after Open,
    // Save and New.
    void NamesAndFoldersFollowTheDocument()
    {
        TEditForm &f = ShownForm();
        QVERIFY(QDir(FTemp->path()).mkpath(QStringLiteral("texts")));
        QVERIFY(QDir(FTemp->path()).mkpath(QStringLiteral("out")));
        const QString texts = Path(QStringLiteral("texts"));
        const QString out = Path(QStringLiteral("out"));
        const QString line = Write(QStringLiteral("texts/line.rtf"), "{\\rtf1 line}");

        FDialogs->FileName = line;
        QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        QCOMPARE(f.windowTitle(), CaptionOf(line));
        QVERIFY(!f.SaveBtn->isEnabled());
        // Opening sets the folder for the next Open and the name for the next Save. The total of 6
        // below is "line" with its "\r\n".
        QCOMPARE(f.OpenDlg.InitialDir, texts);
        QCOMPARE(f.SaveDlg.FileName, line);
        QCOMPARE(f.StatusBar->PanelText(3), QStringLiteral("Всего - 6"));

        // The next Open starts in the file's folder; Save proposes the file.
        FDialogs->FileName.clear();
        QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        QCOMPARE(FDialogs->FileDialogs.last().InitialDir, texts);
        QCOMPARE(FDialogs->FileDialogs.last().FileName, line);
        f.MSave->Click();
        QCOMPARE(FDialogs->FileDialogs.last().FileName, line);
        QCOMPARE(f.windowTitle(), CaptionOf(line)); // both cancelled: nothing changed

        // The caret is still at the start of the opened text, so the saved file holds "zline".
        QTest::keyClicks(f.Edit, QStringLiteral("z"));
        const QString saved = out + QStringLiteral("/saved.rtf");
        FDialogs->FileName = saved;
        QTest::mouseClick(f.SaveBtn, Qt::LeftButton);
        QCOMPARE(f.windowTitle(), CaptionOf(saved));
        QVERIFY(!f.SaveBtn->isEnabled());
        QVERIFY(!TextModified);
        // The two dialogs keep separate folders: saving into out moves only SaveDlg, and OpenDlg
        // stays in texts.
        QCOMPARE(f.SaveDlg.InitialDir, out);
        QCOMPARE(f.OpenDlg.InitialDir, texts);
        QCOMPARE(TextOfFile(saved), QByteArray("zline\r\n"));

        // New forgets no name: Save still proposes the file last saved.
        QTest::mouseClick(f.NewBtn, Qt::LeftButton);
        QCOMPARE(f.windowTitle(), NewCaption);
        FDialogs->FileName.clear();
        f.MSave->Click();
        QCOMPARE(FDialogs->FileDialogs.last().FileName, saved);
        QCOMPARE(FDialogs->FileDialogs.last().InitialDir, out);
        // New has dropped the file from the caption although its name is still proposed, and the
        // cancelled save must not bring it back.
        QCOMPARE(f.windowTitle(), NewCaption);
    }

    void OpenGivesEveryCharacterTheFieldSize()
    {
        TEditForm &f = ShownForm();
        // Typing makes the text changed, so Open asks first, and the answer No below lets it go
        // on.
        QTest::keyClicks(f.Edit, QStringLiteral("old"));
        FDialogs->Answer = QMessageBox::No;
        FDialogs->FileName = Write(QStringLiteral("sized.rtf"), SizedRtf);
        // The busy cursor is up while the text goes in, and gone afterwards.
        QList<int> cursors;
        // Each change of the text records the cursor shape of that moment, or -1 where no override
        // cursor is set. The connection is made after "old" was typed, so the first entry belongs
        // to the opening.
        connect(f.Edit, &TRichEdit::OnChange, this, [&] {
            cursors.append(QApplication::overrideCursor() ? int(QApplication::overrideCursor()->shape()) : -1);
        });
        QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        QVERIFY(!cursors.isEmpty());
        QCOMPARE(cursors.first(), int(Qt::WaitCursor));
        QVERIFY(!QApplication::overrideCursor());

        QCOMPARE(f.Edit->SelStart(), 0);
        QCOMPARE(f.Edit->SelLength(), 0);
        const int size = f.Edit->DefAttributes.Size();
        QCOMPARE(size, TRichEdit::DefaultPointSize);
        // The four positions stand after "a", "b", "c" and "d", so both parts of the file are
        // looked at. RTF gives sizes in half points: \fs40 is 20 points and \fs16 is 8, and both
        // must become the field's own size.
        for (int p = 1; p <= 4; ++p) {
            f.Edit->SetSelStart(p);
            QCOMPARE(f.Edit->SelAttributes.Size(), size);
        }
        QCOMPARE(DumpRuns(*f.Edit), QStringLiteral("ab/0000ff/0 | cd/00ff00/4"));
        QVERIFY(!TextModified);
    }

    // The caret goes to the start of the opened text, and the status bar and
    // the buttons show what stands there.
    void OpenShowsTheAttributesAtTheCaret()
    {
        TEditForm &f = ShownForm();
        // The underline in the file is shown as flashing, by the panel as well as by FlashBtn and
        // MFlash.
        FDialogs->FileName = Write(QStringLiteral("green.rtf"), "{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}\\cf1\\ul ab}");
        QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        QCOMPARE(f.StatusBar->PanelText(0), QStringLiteral("Режим - мигание."));
        QCOMPARE(f.StatusBar->PanelText(1), QStringLiteral("Символ - 0"));
        QCOMPARE(f.StatusBar->PanelText(2), QStringLiteral("Выделено - 0"));
        QVERIFY(f.GreenBtn->Down());
        QVERIFY(f.MLime->Checked());
        QVERIFY(f.FlashBtn->Down());
        QVERIFY(f.MFlash->Checked());
    }

    void SaveReplacesAnExistingFile()
    {
        TEditForm &f = ShownForm();
        // The old content is much longer than the new one, so any of it left behind the saved text
        // would show when the file is read back.
        const QString path = Write(QStringLiteral("doc.rtf"), QByteArray(3000, 'o'));
        QTest::keyClicks(f.Edit, QStringLiteral("new"));
        FDialogs->FileName = path;
        QTest::mouseClick(f.SaveBtn, Qt::LeftButton);
        QVERIFY(FDialogs->Boxes.isEmpty());
        QCOMPARE(TextOfFile(path), QByteArray("new\r\n"));
        QCOMPARE(f.windowTitle(), CaptionOf(path));
        QVERIFY(!f.SaveBtn->isEnabled());
        // The save leaves no second file beside the document. The filter lists files only, so a
        // settings folder next to it does not count.
        QCOMPARE(QDir(FTemp->path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.rtf")});
    }

    void SaveCancelledKeepsTheChange()
    {
        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("ab"));
        // No file name has been set, so the save dialog is cancelled.
        QTest::mouseClick(f.SaveBtn, Qt::LeftButton);
        QCOMPARE(FDialogs->FileDialogTitles, QStringList{QStringLiteral("Сохранить как ...")});
        QVERIFY(TextModified);
        QVERIFY(f.SaveBtn->isEnabled());
        QCOMPARE(f.windowTitle(), NewCaption);

        // The cancelled save did not count as a save: New still asks about the text.
        FDialogs->Answer = QMessageBox::No;
        QTest::mouseClick(f.NewBtn, Qt::LeftButton);
        CheckBox(0, Question, QMessageBox::Question);
        QCOMPARE(f.Edit->Lines.Text(), QByteArray());
    }

    void OpenOfOddFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no such file
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("runs");
        // The place of the path stays open as %1 and is filled in by the test, where the temporary
        // folder is known. The expected run is the typed "keep", since a failed open leaves the
        // field alone.
        QTest::newRow("missing file") << QByteArray() << QStringLiteral("Cannot open file %1: ") + OpenWords(ENOENT) + u'.'
                                      << QStringLiteral("keep/0000ff/0");
        QTest::newRow("not RTF: read as plain text")
            << QByteArray("Hello\r\n") << QString() << QStringLiteral("Hello/0000ff/0");
        // The three bytes of the mark stand before the opening brace. The file must still be read
        // as RTF, or its control words would appear in the field as text.
        QTest::newRow("RTF behind a byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}\\cf1 Hi}") << QString()
            << QStringLiteral("Hi/00ff00/0");
        // A reader may skip a group marked with \* when it does not know it. Only the visible
        // result "site" may reach the field, with neither the address nor the instruction.
        QTest::newRow("hyperlink marked as optional")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\*\\fldrslt site}}}") << QString()
            << QStringLiteral("site/auto/0");
    }

    void OpenOfOddFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QString, runs);
        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("keep"));
        // Empty bytes stand for a file that is not there, so nothing is written and only a path is
        // made.
        const QString path = bytes.isEmpty() ? Path(QStringLiteral("missing.rtf")) : Write(QStringLiteral("odd.rtf"), bytes);
        FDialogs->Answer = QMessageBox::No;
        FDialogs->FileName = path;
        QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        QCOMPARE(DumpRuns(*f.Edit), runs);
        if (error.isEmpty()) {
            QCOMPARE(FDialogs->Boxes.size(), 1); // the question only
            QCOMPARE(f.windowTitle(), CaptionOf(path));
            QVERIFY(!TextModified);
            return;
        }
        // Box 0 is the question about the typed "keep" and box 1 is the error.
        CheckBox(1, error.arg(path), QMessageBox::Critical);
        QVERIFY(TextModified);
        QCOMPARE(f.windowTitle(), NewCaption);
        // A file that could not be opened leaves no trace in the dialogs: neither its folder nor
        // its name is proposed afterwards.
        QCOMPARE(f.OpenDlg.InitialDir, QString());
        QCOMPARE(f.SaveDlg.FileName, QString());
    }

    // A folder that refuses new files.
    void SaveIntoALockedFolder()
    {
        const QString folder = Path(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        // Written before the folder is locked, because afterwards the folder takes no new files.
        const QString path = Write(QStringLiteral("locked/doc.rtf"), "{\\rtf1 old}");
        // The lock is held until this object is destroyed at the end of the function, also after a
        // skip or a failed check. That is before cleanup, which could not empty a folder still
        // locked.
        const TLockedFolder lock(folder);
        if (!lock.Locked())
            QSKIP("the folder cannot be locked here (chattr +i refused)");

        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("new"));
        FDialogs->FileName = path;
        QTest::mouseClick(f.SaveBtn, Qt::LeftButton);
        // Checked here because the next line reads box 0 directly. There is no question among the
        // boxes, as Save does not ask.
        QVERIFY(FDialogs->Boxes.size() == 1);
        // chattr +i refuses root with "Operation not permitted", a read-only
        // folder a user with "Permission denied".
        const QString text = FDialogs->Boxes[0].Text;
        QVERIFY2(text == QStringLiteral("Cannot create file %1: %2.").arg(path, CreateWords(EPERM))
                     || text == QStringLiteral("Cannot create file %1: %2.").arg(path, CreateWords(EACCES)),
                 qPrintable(text));
        QVERIFY(TextModified);
        QVERIFY(f.SaveBtn->isEnabled());
        QCOMPARE(f.windowTitle(), NewCaption);
        QCOMPARE(f.SaveDlg.InitialDir, QString());
        // The failed save must leave the old document whole, byte for byte.
        QCOMPARE(ReadFile(path), QByteArray("{\\rtf1 old}"));
    }

    // Saved and opened again: the same text, colours, modes and board string.
    void SavedTextComesBackTheSame()
    {
        TEditForm &f = ShownForm();
        const struct
        {
            const char *text;
            TColor color;
            // The pause literal is written in two parts because a hex escape takes all hex digits
            // that follow it: "\xB65" would be read as one number and not as the byte B6 and the
            // digit 5.
            TFontStyles style;
        } runs[] = {{"Red", clRed, {}}, {"Flash", clLime, fsUnderline}, {"\xB6" "5", clYellow, fsStrikeOut},
                    {"Up", clYellow, fsUnderline | fsStrikeOut}};
        // The colour and style are set at the caret first and then taken on by the text put in
        // there, so each turn adds one run after the last.
        for (const auto &run : runs) {
            f.Edit->SelAttributes.SetColor(run.color);
            f.Edit->SelAttributes.SetStyle(run.style);
            f.Edit->SetSelText(run.text);
        }
        const QString dump = DumpRuns(*f.Edit);
        const QByteArray board = f.AttrTxtToStr();
        // The sum is 20. "Red", "Flash" and "Up" make 10 of these bytes; the other 10 are the
        // switches and the pause.
        QCOMPARE(board.size(), 2 + 3 + 2 + 5 + 2 + 2 + 2 + 2); // three switches, a pause, the letters

        // One name serves both the save and the later open. New empties the field in between, so
        // what is compared at the end can only come from the file. The text was saved, so neither
        // New nor Open asks a question.
        FDialogs->FileName = Path(QStringLiteral("line.rtf"));
        QTest::mouseClick(f.SaveBtn, Qt::LeftButton);
        QTest::mouseClick(f.NewBtn, Qt::LeftButton);
        QCOMPARE(f.Edit->Lines.Text(), QByteArray());
        QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        QCOMPARE(DumpRuns(*f.Edit), dump);
        QCOMPARE(f.AttrTxtToStr(), board);
        QVERIFY(FDialogs->Boxes.isEmpty());
    }

    // Open and Save give the reason the system gave.
    void FileErrorsGiveTheReason_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("name"); // in the test's folder: "texts" is a folder, "plain" a file
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error"); // whose words (SystemWords.h) follow
        QTest::newRow("open a folder") << "Open" << "texts" << "Cannot open file %1: %2." << EISDIR;
        QTest::newRow("open a missing file") << "Open" << "none.rtf" << "Cannot open file %1: %2." << ENOENT;
        QTest::newRow("save under a file") << "Save" << "plain/doc.rtf" << "Cannot create file %1: %2." << ENOTDIR;
        // Saving does not create the missing folder; the error names the whole path.
        QTest::newRow("save into a missing folder") << "Save" << "none/doc.rtf" << "Cannot create file %1: %2." << ENOENT;
    }

    void FileErrorsGiveTheReason()
    {
        QFETCH(QString, command);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, error);
        QVERIFY(QDir(FTemp->path()).mkdir(QStringLiteral("texts")));
        Write(QStringLiteral("plain"), "x");
        TEditForm &f = ShownForm();
        QTest::keyClicks(f.Edit, QStringLiteral("keep"));
        // Needed by the Open rows only, where the typed "keep" brings up the question. Save asks
        // nothing.
        FDialogs->Answer = QMessageBox::No;
        FDialogs->FileName = Path(name);
        QTest::mouseClick(command == QStringLiteral("Open") ? f.OpenBtn : f.SaveBtn, Qt::LeftButton);
        const QString words = command == QStringLiteral("Open") ? OpenWords(error) : CreateWords(error);
        // The error is the last box in either case: for Open it follows the question at index 1,
        // and for Save it is alone at index 0.
        CheckBox(FDialogs->Boxes.size() - 1, text.arg(Path(name), words), QMessageBox::Critical);
        QCOMPARE(f.Edit->Lines.Text(), QByteArray("keep\r\n"));
        QVERIFY(TextModified);
    }

    // Save proposes the name of the file opened, with .rtf where the file
    // held plain text under another name: RTF never goes into a .txt file.
    void SaveProposesAnRtfName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("proposed");
        // What the file holds decides, not its name alone. Plain text gets .rtf in place of its
        // last suffix, so "a.b.TXT" becomes "a.b.rtf" and "README", which has none, becomes
        // "README.rtf". A file that holds RTF keeps its name even under .txt.
        QTest::newRow("plain .txt") << "notes.txt" << QByteArray("plain") << "notes.rtf";
        QTest::newRow("plain, no suffix") << "README" << QByteArray("plain") << "README.rtf";
        QTest::newRow("plain, two dots") << "a.b.TXT" << QByteArray("plain") << "a.b.rtf";
        QTest::newRow("plain under .rtf") << "x.rtf" << QByteArray("plain") << "x.rtf";
        QTest::newRow("RTF under .txt") << "doc.txt" << QByteArray("{\\rtf1 doc}") << "doc.txt";
        QTest::newRow("RTF") << "doc.rtf" << QByteArray("{\\rtf1 doc}") << "doc.rtf";
    }

    void SaveProposesAnRtfName()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, proposed);
        TEditForm &f = ShownForm();
        const QString path = Write(name, bytes);
        FDialogs->FileName = path;
        QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
        QCOMPARE(f.windowTitle(), CaptionOf(path));
        FDialogs->FileName.clear();
        // Opened and unchanged, the text can be saved only through the menu. The cleared name
        // cancels the dialog, so just the proposal is tested and the opened file stays as it was.
        f.MSave->Click();
        QCOMPARE(FDialogs->FileDialogs.last().Title, QStringLiteral("Сохранить как ..."));
        QCOMPARE(FDialogs->FileDialogs.last().FileName, Path(proposed));
        QCOMPARE(ReadFile(path), bytes); // untouched
    }

    // A dialog with no folder of its own starts in the documents folder, and
    // from then on, in this run and the next, in the folder used last.
    void DialogsStartInTheFolderUsedLast()
    {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(QDir(FTemp->path()).mkpath(QStringLiteral("texts")));
        const QString texts = Path(QStringLiteral("texts"));
        {
            TEditForm &f = ShownForm();
            f.MLoad->Click(); // cancelled
            QCOMPARE(FDialogs->FileDialogs.last().InitialDir, documents);
            // The documents folder is only handed to the dialog when it is shown. It is not stored
            // in OpenDlg, whose own folder stays empty until a file has been opened.
            QCOMPARE(f.OpenDlg.InitialDir, QString());
            QTest::keyClicks(f.Edit, QStringLiteral("a"));
            FDialogs->FileName = texts + QStringLiteral("/a.rtf");
            QTest::mouseClick(f.SaveBtn, Qt::LeftButton);
            QCOMPARE(FDialogs->FileDialogs.last().InitialDir, documents);
            QCOMPARE(f.windowTitle(), CaptionOf(texts + QStringLiteral("/a.rtf")));
            // Kept on disk for the next run, in the program's settings file.
            const QByteArray kept = ReadFile(FTemp->filePath(QStringLiteral("config/lumo/lumo.ini")));
            // The content of the settings file is printed when the check fails.
            QVERIFY2(kept.contains("[Files]") && kept.contains("Folder="), kept.constData());
            // Open has no folder of its own yet: it starts where Save saved.
            FDialogs->FileName.clear();
            f.MLoad->Click();
            QCOMPARE(FDialogs->FileDialogs.last().InitialDir, texts);
        }
        // The next run starts there too.
        FForm = std::make_unique<TEditForm>();
        // The assignment above builds the second form and then destroys the first one. The first
        // reference f lives in the inner block so that it is out of reach by then.
        TEditForm &f = ShownForm();
        // The "b" typed below is never saved, so the last Open of this test asks about it, and No
        // lets it reach its file dialog.
        FDialogs->Answer = QMessageBox::No;
        f.MLoad->Click();
        QCOMPARE(FDialogs->FileDialogs.last().InitialDir, texts);
        QTest::keyClicks(f.Edit, QStringLiteral("b"));
        f.MSave->Click();
        QCOMPARE(FDialogs->FileDialogs.last().InitialDir, texts);
        // A folder since removed: the documents folder again.
        QVERIFY(QDir(texts).removeRecursively());
        f.MLoad->Click();
        QCOMPARE(FDialogs->FileDialogs.last().InitialDir, documents);
    }

    // After New and after Open the buttons, the menu checks and the panels
    // show what typing will give, and so does the text typed then.
    void ButtonsShowWhatTypingGives_data()
    {
        QTest::addColumn<QString>("command"); // "New", "Open empty", "Open green"
        QTest::addColumn<QString>("typed");   // DumpRuns of "x" typed then
        QTest::addColumn<QString>("panel0");
        QTest::newRow("New") << "New" << "x/0000ff/0" << "Обычный текст.";
        QTest::newRow("Open of an empty file") << "Open empty" << "x/0000ff/0" << "Обычный текст.";
        // The caret is at the start, so the typed "x" takes the colour and mode of the text after
        // it and forms one run with "ab".
        QTest::newRow("Open of a green flashing text") << "Open green" << "xab/00ff00/4" << "Режим - мигание.";
    }

    void ButtonsShowWhatTypingGives()
    {
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(QString, panel0);
        TEditForm &f = ShownForm();
        // A yellow scrolling text with a pause, the caret after the marker.
        QTest::mouseClick(f.YellowBtn, Qt::LeftButton);
        QTest::mouseClick(f.ScrollUpBtn, Qt::LeftButton);
        QTest::keyClicks(f.Edit, QStringLiteral("up"));
        QTest::mouseClick(f.PauseBtn, Qt::LeftButton);
        // "up" and the pause marker take three positions, so 3 is right behind the marker. The two
        // checks below make sure that there is something for New and Open to reset.
        f.Edit->SetSelStart(3);
        QVERIFY(f.PauseBtn->Down());
        QVERIFY(f.YellowBtn->Down());
        FDialogs->Answer = QMessageBox::No;
        if (command == QStringLiteral("New")) {
            QTest::mouseClick(f.NewBtn, Qt::LeftButton);
        } else {
            // After New the caret stood at 0 already, where Open puts it.
            QTest::mouseClick(f.NewBtn, Qt::LeftButton);
            // New has already put the buttons back, so another colour and mode are chosen here.
            // Otherwise the checks below would pass even if Open did not touch the buttons.
            QTest::mouseClick(f.YellowBtn, Qt::LeftButton);
            QTest::mouseClick(f.ScrollDownBtn, Qt::LeftButton);
            const QByteArray green = "{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}\\cf1\\ul ab}";
            FDialogs->FileName = Write(QStringLiteral("doc.rtf"), command == QStringLiteral("Open empty") ? QByteArray() : green);
            QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
            QVERIFY(FDialogs->Boxes.size() <= 1);
        }
        // An empty file leads to the same state as New: red and no mode. Only the green text turns
        // on other buttons.
        const bool green = command == QStringLiteral("Open green");
        QCOMPARE(f.RedBtn->Down(), !green);
        QCOMPARE(f.GreenBtn->Down(), green);
        QVERIFY(!f.YellowBtn->Down());
        QCOMPARE(f.MRed->Checked(), !green);
        QCOMPARE(f.MLime->Checked(), green);
        QVERIFY(!f.MYellow->Checked());
        QCOMPARE(f.FlashBtn->Down(), green);
        QCOMPARE(f.MFlash->Checked(), green);
        for (TSpeedButton *b : {f.ScrollUpBtn, f.ScrollDownBtn, f.PauseBtn})
            QVERIFY2(!b->Down(), qPrintable(b->objectName()));
        for (TMenuItem *m : {f.MScrollUp, f.MScrollDown, f.MPause})
            QVERIFY2(!m->Checked(), qPrintable(m->Caption()));
        QCOMPARE(f.StatusBar->PanelText(0), panel0);
        QCOMPARE(f.StatusBar->PanelText(1), QStringLiteral("Символ - 0"));
        QCOMPARE(f.StatusBar->PanelText(2), QStringLiteral("Выделено - 0"));
        QTest::keyClicks(f.Edit, QStringLiteral("x"));
        QCOMPARE(DumpRuns(*f.Edit), typed);
    }

    // The field shows its one font after the start, New and Open, whatever
    // font a file names.
    void OneFontAfterStartNewAndOpen()
    {
        TEditForm &f = ShownForm();
        // Types a "W" and reads the format at position 1, which in Qt is that of the character
        // before it, the first one. QFontInfo tells which font is really used, where the format
        // alone would only tell which one was asked for.
        const auto typedFont = [&f] {
            QTest::keyClicks(f.Edit, QStringLiteral("W"));
            QTextCursor c(f.Edit->document());
            c.setPosition(1);
            return QFontInfo(c.charFormat().font());
        };
        const QFontInfo atStart = typedFont();
        QVERIFY(atStart.fixedPitch());
        // Each call of typedFont leaves the text changed, so the New and the first Open after it
        // ask their question.
        FDialogs->Answer = QMessageBox::No;
        QTest::mouseClick(f.NewBtn, Qt::LeftButton);
        const QFontInfo afterNew = typedFont();
        QCOMPARE(afterNew.family(), atStart.family());
        QCOMPARE(afterNew.fixedPitch(), atStart.fixedPitch());
        QCOMPARE(afterNew.pointSize(), atStart.pointSize());
        // One file names a proportional font and a size of its own, and the other is plain text
        // that names none. Both must end up in the font seen at the start.
        for (const QByteArray &file : {QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Wide}"),
                                       QByteArray("Wide")}) {
            FDialogs->FileName = Write(QStringLiteral("font.rtf"), file);
            QTest::mouseClick(f.OpenBtn, Qt::LeftButton);
            QTextCursor c(f.Edit->document());
            c.setPosition(1);
            const QFontInfo opened(c.charFormat().font());
            QCOMPARE(opened.family(), atStart.family());
            QCOMPARE(opened.fixedPitch(), atStart.fixedPitch());
            QCOMPARE(opened.pointSize(), atStart.pointSize());
            // The font for the next typed character is checked too, as it is kept apart from that
            // of the text already there.
            QCOMPARE(QFontInfo(f.Edit->currentCharFormat().font()).family(), atStart.family());
        }
    }

    // What main() does with lumo FILE.
    void FileNamedAtStart_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("opens") << true;
        QTest::newRow("missing: error box, empty editor") << false;
    }

    void FileNamedAtStart()
    {
        QFETCH(bool, exists);
        TEditForm &f = ShownForm();
        const QString path = exists ? Write(QStringLiteral("start.rtf"), SizedRtf) : Path(QStringLiteral("none.rtf"));
        // No button handler stands around this call, so Guarded does its work here: the missing
        // file is expected to end in one error box and an empty editor, with the test going on.
        Guarded([&] { f.OpenFile(path); });
        if (exists) {
            QVERIFY(FDialogs->Boxes.isEmpty());
            QCOMPARE(f.Edit->Lines.Text(), QByteArray("abcd\r\n"));
            QCOMPARE(f.windowTitle(), CaptionOf(path));
            QVERIFY(!f.SaveBtn->isEnabled());
            QVERIFY(f.ShowBtn->isEnabled());
            QCOMPARE(f.SaveDlg.FileName, path);
        } else {
            CheckBox(0, QStringLiteral("Cannot open file %1: %2.").arg(path, OpenWords(ENOENT)), QMessageBox::Critical);
            QCOMPARE(f.Edit->Lines.Text(), QByteArray());
            QCOMPARE(f.windowTitle(), NewCaption);
            QVERIFY(!f.ShowBtn->isEnabled());
        }
        QVERIFY(!TextModified);
        // The busy cursor must be gone after a failed opening as well, not just after a good one.
        QVERIFY(!QApplication::overrideCursor());
    }

    void Dropping_data()
    {
        QTest::addColumn<QString>("what"); // "rtf", "txt", "png", "two files" or "text"
        QTest::addColumn<bool>("ontoField");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("answer");
        // This column is about the drag alone. A file can be accepted and still not be opened,
        // because the question comes only after the drop.
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("text");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("RTF file onto the field") << "rtf" << true << false << no << true << QByteArray("dropped\r\n");
        QTest::newRow("RTF file onto the toolbar") << "rtf" << false << false << no << true << QByteArray("dropped\r\n");
        QTest::newRow("text file") << "txt" << true << false << no << true << QByteArray("plain\r\n");
        QTest::newRow("changed text, No") << "rtf" << true << true << no << true << QByteArray("dropped\r\n");
        // No file name is set in this test, so the save dialog that follows the Yes is cancelled
        // and the text with its typed "x" stays.
        QTest::newRow("changed text, Yes, save cancelled")
            << "rtf" << true << true << yes << true << QByteArray("xstart\r\n");
        QTest::newRow("changed text, Cancel")
            << "rtf" << true << true << int(QMessageBox::Cancel) << true << QByteArray("xstart\r\n");
        QTest::newRow("picture refused") << "png" << true << false << no << false << QByteArray("start\r\n");
        QTest::newRow("two files refused") << "two files" << true << false << no << false << QByteArray("start\r\n");
        // The drop point is near the upper left corner, so "zz" lands before the first character.
        QTest::newRow("dropped text goes into the field")
            << "text" << true << false << no << true << QByteArray("zzstart\r\n");
    }

    void Dropping()
    {
        QFETCH(QString, what);
        QFETCH(bool, ontoField);
        QFETCH(bool, changed);
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, text);
        TEditForm &f = FormWithStartFile(changed);
        FDialogs->Answer = QMessageBox::StandardButton(answer);
        const QString rtf = Write(QStringLiteral("drop.rtf"), "{\\rtf1 dropped}");
        // The events below hold only a pointer to this object, so it has to live until they have
        // been handled.
        QMimeData mime;
        if (what == QStringLiteral("rtf"))
            mime.setUrls({QUrl::fromLocalFile(rtf)});
        else if (what == QStringLiteral("txt"))
            mime.setUrls({QUrl::fromLocalFile(Write(QStringLiteral("drop.txt"), "plain"))});
        else if (what == QStringLiteral("png"))
            mime.setUrls({QUrl::fromLocalFile(Write(QStringLiteral("drop.png"), "\x89PNG"))});
        else if (what == QStringLiteral("two files"))
            mime.setUrls({QUrl::fromLocalFile(rtf), QUrl::fromLocalFile(rtf)});
        else
            mime.setText(QStringLiteral("zz"));
        // The path offered as text must not win over the file: a dropped document is opened, and a
        // refused picture must not leave its path in the field.
        if (what != QStringLiteral("text"))
            mime.setText(rtf); // as file managers also offer the name as text

        // A scroll area gets its drag and drop events through its viewport, so the field is
        // addressed there. The point is in the coordinates of the target: (2, 2) in the viewport,
        // or a point of BPanel mapped to the form.
        QWidget *target = ontoField ? f.Edit->viewport() : static_cast<QWidget *>(&f);
        const QPointF at = ontoField ? QPointF(2, 2) : QPointF(f.BPanel->mapTo(&f, QPoint(5, 5)));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // A drop is sent only after an accepted enter event, as Qt itself would do.
        if (accepted) {
            QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            QVERIFY(drop.isAccepted());
        }
        // The window opens a dropped file from a call queued by the drop, so
        // that it runs once the drop is over; a call queued after the drop
        // runs after it, and the text is then what the drop leaves.
        bool dropOver = false;
        QMetaObject::invokeMethod(&f, [&dropOver] { dropOver = true; }, Qt::QueuedConnection);
        QTRY_VERIFY(dropOver);
        QCOMPARE(f.Edit->Lines.Text(), text);
        // Whether a file was opened follows from the expected text: "dropped" and "plain" are the
        // contents of the dropped files, while the other texts still hold "start".
        const bool opened = text == "dropped\r\n" || text == "plain\r\n";
        // A changed text brings exactly one question, and an unchanged one brings no box at all,
        // not even for a refused file.
        QCOMPARE(FDialogs->Boxes.size(), changed ? 1 : 0);
        if (opened) {
            QVERIFY(f.windowTitle().endsWith(what == QStringLiteral("txt") ? QStringLiteral("drop.txt") : QStringLiteral("drop.rtf")));
            QVERIFY(!TextModified);
        } else {
            QCOMPARE(f.windowTitle(), CaptionOf(Path(QStringLiteral("start.rtf"))));
        }
    }
};

// QTEST_MAIN supplies main() with the application object that the widgets need. The .moc file is
// included because a class with Q_OBJECT declared in a .cpp file needs its generated code in the
// same place.
QTEST_MAIN(TEditFilesTest)
#include "tst_UEditFiles.moc"
