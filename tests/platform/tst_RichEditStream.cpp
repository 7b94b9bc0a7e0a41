/*
 * Sends text through TRichEdit's LoadFromFile and SaveToFile and compares what comes back.
 * Expected content is written as runs, "text/colour/style" joined by " | ", with "/n/" for a line
 * break: TypeRuns puts such a string into a field and DumpRuns reads one out, so a single string
 * serves as input and as result. Each test makes its own fields, while init() gives every data row
 * an empty temporary folder. The failure tests check the exception's type and message, and then
 * that the field or the old file is as it was before.
 */
#include "FieldDump.h"

#include "text/codepages/CodePage1251.h"
#include "text/Exceptions.h"
#include "platform/controls/RichEdit.h"
#include "tests/platform/LockedFolder.h"
#include "tests/platform/Thrown.h"

#include <QDir>
#include <QProcess>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>

#include <csignal>
#include <memory>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#endif

namespace {

// LUMO_TEST_DATA must be defined as a string literal by the build, since it is joined to the "/"
// by the compiler.
QString DataFile(const QString &name)
{
    return QStringLiteral(LUMO_TEST_DATA "/") + name;
}

// Reads the character before the position, so 1 means the first one. A format that names no family
// gives an empty string, because value(0) does not fail on an empty list.
QString FamilyAt(TRichEdit &edit, int position)
{
    QTextCursor c(edit.document());
    c.setPosition(position);
    return c.charFormat().fontFamilies().toStringList().value(0);
}

} // namespace

// Loading and saving documents through the field: what a file written and
// read back keeps, what files of other writers give, and how failures leave
// the field and the files.
class TestRichEditStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Replacing the pointer deletes the folder of the row before together with its files.
        // Tests that list the folder rely on finding only what they wrote.
        FTemp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTemp->isValid());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("runs");
        // Colours are written blue, green, red: 0000ff is the one named red here, and 00ffff is
        // yellow.
        const QStringList colors = {QStringLiteral("0000ff"), QStringLiteral("00ff00"), QStringLiteral("00ffff")};
        const QStringList colorNames = {QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("yellow")};
        // Style numbers are sums of bold 1, italic 2, underline 4 and strike-out 8. Flash is thus
        // underline, scroll down strike-out, and scroll up both, 4 + 8 = 12.
        const QList<int> modes = {0, 4, 12, 8};
        const QStringList modeNames = {QStringLiteral("steady"), QStringLiteral("flash"), QStringLiteral("scroll up"),
                                       QStringLiteral("scroll down")};
        for (int c = 0; c < 3; ++c) {
            for (int m = 0; m < 4; ++m) {
                QTest::addRow("%s %s", qPrintable(colorNames[c]), qPrintable(modeNames[m]))
                    << QStringLiteral("Ab/%1/%2").arg(colors[c]).arg(modes[m]);
            }
        }
        QTest::newRow("bold") << QStringLiteral("a/0000ff/0 | b/0000ff/1 | c/0000ff/0");
        QTest::newRow("italic") << QStringLiteral("i/00ff00/2");
        QTest::newRow("bold italic underlined struck") << QStringLiteral("x/00ffff/15");
        QTest::newRow("pause marker") << QStringLiteral("A/0000ff/0 | ¶5/00ff00/4 | B/0000ff/0");
        QTest::newRow("Cyrillic")
            << QStringLiteral("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ/0000ff/0 | "
                              "абвгдеёжзийклмнопрстуфхцчшщъыьэюя/00ff00/8");
        QTest::newRow("line break") << QStringLiteral("ab/0000ff/0 | /n/ | cd/00ffff/4");
        // Lines.Text leaves out an empty last line, so it reads "ab\r\n" with or without the
        // break. Only the length, 3 against 2, and the dump show whether the break was kept.
        QTest::newRow("empty line at the end") << QStringLiteral("ab/0000ff/0 | /n/");
        // The first colour is none of the three above. The second is a black that was set, which
        // must not come back as "auto", the mark for a run with no colour of its own.
        QTest::newRow("other colour") << QStringLiteral("x/123456/0 | y/000000/4");
        // Braces and the backslash are RTF's own syntax and have to be escaped on saving, or the
        // reader would take them for groups and control words.
        QTest::newRow("symbols and RTF specials")
            << QStringLiteral("€‰«»№—\t{}\\ ;/0000ff/0");
    }

    void roundTrip()
    {
        QFETCH(QString, runs);
        TRichEdit edit;
        TypeRuns(edit, runs);
        // Checked before saving, so that a difference found after loading comes from the file and
        // not from the set-up.
        QCOMPARE(DumpRuns(edit), runs);
        const QByteArray text = edit.Lines.Text();
        const int length = edit.TextLength();

        const QString path = FDir().filePath(QStringLiteral("round.rtf"));
        edit.Lines.SaveToFile(path);
        QVERIFY(ReadFile(path).startsWith("{\\rtf1\\ansi\\ansicpg1251"));

        // A second, new field, so that nothing of the first can hide what the file failed to
        // carry.
        TRichEdit back;
        back.Lines.LoadFromFile(path);
        QCOMPARE(back.Lines.Text(), text);
        QCOMPARE(back.TextLength(), length);
        QCOMPARE(DumpRuns(back), runs);
        QVERIFY(PositionsAgree(back));
    }

    void roundTripKeepsSizeAndFont()
    {
        TRichEdit edit;
        TypeRuns(edit, QStringLiteral("ab/0000ff/0"));
        edit.SelectAll();
        // 20 differs from the default size, so a size lost on the way would not pass unnoticed.
        edit.SelAttributes.SetSize(20);
        const QString path = FDir().filePath(QStringLiteral("size.rtf"));
        edit.Lines.SaveToFile(path);
        TRichEdit back;
        back.Lines.LoadFromFile(path);
        back.SetSelStart(1);
        QCOMPARE(back.SelAttributes.Size(), 20);
        QCOMPARE(FamilyAt(back, 1), QString::fromLatin1(TRichEdit::DefaultFontName));
    }

    void loadsOtherWriters_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("runs");
        // Size and family are not part of the runs, so both are given for the first character
        // only.
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<QString>("firstFamily");

        QTest::newRow("Windows rich-text control, ansicpg1251 and fcharset204")
            << QStringLiteral("richedit-cp1251.rtf") << QStringLiteral("Привет мир¶5! Caf?ё\r\n2\r\n")
            << QStringLiteral("Привет /0000ff/0 | мир/00ff00/4 | ¶5/00ffff/8 | !/0000ff/12 |  /0000ff/0 | "
                              "Caf?/800000/1 | ё/800000/2 | /n/ | 2/00ff00/0")
            << 15 << QStringLiteral("Courier New");
        // The question marks are escaped because two of them followed by "!" or "/" can be read as
        // a trigraph, which would change the string.
        QTest::newRow("word processor, Unicode escapes and a large header")
            << QStringLiteral("wordproc-unicode.rtf") << QStringLiteral("Привет мир¶5B“I”— link\t\?\?\?\?!\r\n")
            << QStringLiteral("Привет /0000ff/0 | мир/00ff00/4 | ¶5/00ffff/12 | B/0000ff/1 | “I”— /0000ff/2 | "
                              "link/ff0000/4 | \t/000000/0 | \?\?\?/auto/0 | ?!/0000ff/0")
            << 11 << QStringLiteral("Calibri Cyr");
        QTest::newRow("converter, raw 8-bit text and underline variants")
            << QStringLiteral("converter-ansi.rtf") << QStringLiteral("Привет\r\nxyzabc\r\nbi\u00A0–•‘’{}\\\r\n")
            << QStringLiteral("Привет/0000ff/0 | /n/ | xy/0000ff/12 | z/0000ff/0 | a/auto/0 | b/00ff00/4 | "
                              "c/00ff00/0 | /n/ | bi/auto/3 | \u00A0–•‘’{}\\/auto/0")
            << 12 << QStringLiteral("Helvetica");
    }

    void loadsOtherWriters()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, runs);
        QFETCH(int, firstSize);
        QFETCH(QString, firstFamily);
        TRichEdit edit;
        edit.Lines.LoadFromFile(DataFile(file));
        // Lines.Text gives code page 1251 bytes, so the expected text is encoded before it is
        // compared.
        QCOMPARE(edit.Lines.Text(), CodePage1251::Encode(text));
        QCOMPARE(DumpRuns(edit), runs);
        QVERIFY(PositionsAgree(edit));
        edit.SetSelStart(1);
        QCOMPARE(edit.SelAttributes.Size(), firstSize);
        QCOMPARE(FamilyAt(edit, 1), firstFamily);

        // What was read survives our own save.
        const QString path = FDir().filePath(QStringLiteral("again.rtf"));
        edit.Lines.SaveToFile(path);
        TRichEdit back;
        back.Lines.LoadFromFile(path);
        QCOMPARE(back.Lines.Text(), edit.Lines.Text());
        // Colours outside the usual three and runs marked "auto" have to survive too, so the same
        // dump is expected as after the first load.
        QCOMPARE(DumpRuns(back), runs);
    }

    void plainTextLoadsAsTyped()
    {
        TRichEdit edit;
        // The newline at the end closes the line and adds no empty one: the dump below has no
        // "/n/" after "hello".
        edit.Lines.LoadFromFile(WriteFile(FDir(), QStringLiteral("plain.txt"), "hello\n"));
        QCOMPARE(DumpRuns(edit), QStringLiteral("hello/0000ff/0"));
        edit.SetSelStart(1);
        // A plain file has no attributes to give, so its text gets the ones that typing would:
        // red, steady, default size and face.
        QCOMPARE(edit.SelAttributes.Size(), TRichEdit::DefaultPointSize);
        QCOMPARE(FamilyAt(edit, 1), QString::fromLatin1(TRichEdit::DefaultFontName));
    }

    void firstBytesDecideTheFormat_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("runs");
        QTest::newRow("RTF") << QByteArray("{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}\\cf1 ab}")
                             << QStringLiteral("ab/00ff00/0");
        // The mark's three bytes must be passed over before the format is decided, and they must
        // not show up as text.
        QTest::newRow("RTF behind a UTF-8 byte-order mark")
            << QByteArray("\xEF\xBB\xBF{\\rtf1{\\colortbl;\\red0\\green255\\blue0;}\\cf1 ab}")
            << QStringLiteral("ab/00ff00/0");
        // The star marks a group that a reader may skip if it does not know it. Skipping this one
        // would lose "go", the words the reader sees.
        QTest::newRow("hyperlink's words marked optional")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\*\\fldrslt\\ul go}}}")
            << QStringLiteral("go/auto/4");
        // Split in two literals because "a" and "b" are hex digits and would otherwise be taken
        // into the escape before them.
        QTest::newRow("plain text behind a byte-order mark") << QByteArray("\xEF\xBB\xBF" "ab") << QStringLiteral("ab/0000ff/0");
        // One blank in front is enough to make it plain text, and the RTF code then appears as it
        // is written.
        QTest::newRow("RTF after a blank is text") << QByteArray(" {\\rtf1 a}") << QStringLiteral(" {\\rtf1 a}/0000ff/0");
    }

    void firstBytesDecideTheFormat()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, runs);
        TRichEdit edit;
        edit.Lines.LoadFromFile(WriteFile(FDir(), QStringLiteral("first.rtf"), bytes));
        QCOMPARE(DumpRuns(edit), runs);
    }

    // The field lays its line out only while it is seen; what was loaded
    // unseen, or while shown, must still scroll.
    void longTextIsLaidOutWhenSeen()
    {
        const QString longFile = WriteFile(FDir(), QStringLiteral("long.rtf"), "{\\rtf1 " + QByteArray(2000, 'x') + "}");
        TRichEdit edit;
        edit.resize(300, 47);
        // Loaded before show(), so the layout has to be made up for once the field appears.
        edit.Lines.LoadFromFile(longFile);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(edit.horizontalScrollBar()->maximum() > 1000);
        edit.Lines.LoadFromFile(WriteFile(FDir(), QStringLiteral("short.rtf"), "{\\rtf1 ab}"));
        // The range must shrink again: a maximum left from the long line would let the field
        // scroll into nothing.
        QCOMPARE(edit.horizontalScrollBar()->maximum(), 0);
        edit.Lines.LoadFromFile(longFile);
        QVERIFY(edit.horizontalScrollBar()->maximum() > 1000);
        QVERIFY(edit.cursorRect().isValid());
    }

    void loadReplacesTextInOneChange()
    {
        TRichEdit edit;
        TypeRuns(edit, QStringLiteral("old text/00ff00/4"));
        // Puts the caret away from 0, so the load really moves it and the single report below
        // covers both the new text and the move.
        edit.SetSelStart(3);
        QSignalSpy changes(&edit, &TRichEdit::OnChange);
        QSignalSpy moves(&edit, &TRichEdit::OnSelectionChange);
        edit.Lines.LoadFromFile(DataFile(QStringLiteral("richedit-cp1251.rtf")));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(moves.count(), 1);
        QCOMPARE(edit.SelStart(), 0);
        QVERIFY(edit.Lines.Text().startsWith(CodePage1251::Encode(u"Привет")));
    }

    void loadKeepsTextPastMaxLength()
    {
        const QByteArray line(1000, 'x');
        TRichEdit edit;
        edit.Lines.LoadFromFile(WriteFile(FDir(), QStringLiteral("long.rtf"), "{\\rtf1 " + line + "}"));
        // The length limit holds for insertions but not for loading: all 1000 characters stay, and
        // the limit itself is not raised to make room for them.
        QCOMPARE(edit.TextLength(), 1000);
        QCOMPARE(edit.Lines.Text(), line + "\r\n");
        QCOMPARE(edit.MaxLength(), TRichEdit::DefaultMaxLength);
    }

    void loadFailsCleanly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens"); // EStreamError, else EFOpenError
        QTest::addColumn<QString>("message");
        const QString missing = QDir::tempPath() + QStringLiteral("/no-such-dir-lumo/x.rtf");
        QTest::newRow("missing file") << missing << false
                                      << QStringLiteral("Cannot open file %1: No such file or directory").arg(missing);
#ifndef Q_OS_WIN
        // A folder counts as a file that cannot be opened, not as one whose reading fails.
        QTest::newRow("folder") << QDir::tempPath() << false
                                << QStringLiteral("Cannot open file %1: Is a directory").arg(QDir::tempPath());
        // Opens, then every read fails with an I/O error.
        QTest::newRow("unreadable stream") << QStringLiteral("/proc/self/mem") << true
                                           << QStringLiteral("Failed to Load Stream");
#endif
    }

    void loadFailsCleanly()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        TRichEdit edit;
        // Gives the field text, colour and style that a failed load could damage.
        TypeRuns(edit, QStringLiteral("keep/00ff00/4"));
        QSignalSpy changes(&edit, &TRichEdit::OnChange);
        // QVERIFY_THROWS_EXCEPTION checks the type and swallows the exception, so the message has
        // to be brought out through this variable.
        QString thrown;
        const auto load = [&] { edit.Lines.LoadFromFile(path); };
        if (opens)
            QVERIFY_THROWS_EXCEPTION(EStreamError, KeepingMessage(thrown, load));
        else
            QVERIFY_THROWS_EXCEPTION(EFOpenError, KeepingMessage(thrown, load));
        QCOMPARE(thrown, message);
        // A load that emptied the field first and put the old text back afterwards would show up
        // here as changes.
        QCOMPARE(changes.count(), 0);
        QCOMPARE(DumpRuns(edit), QStringLiteral("keep/00ff00/4"));
    }

    void saveReplacesExistingFile()
    {
        // The old content is 5000 bytes long, so the save has to replace the file and not just
        // write over its beginning.
        const QString path = WriteFile(FDir(), QStringLiteral("doc.rtf"), QByteArray(5000, 'o'));
        TRichEdit edit;
        TypeRuns(edit, QStringLiteral("new/0000ff/0"));
        edit.Lines.SaveToFile(path);
        TRichEdit back;
        back.Lines.LoadFromFile(path);
        QCOMPARE(back.Lines.Text(), QByteArray("new\r\n"));
        // Also shows that the save leaves no helper file next to the document.
        QCOMPARE(QDir(FDir().path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.rtf")});
    }

    void saveIntoPathUnderAFileFails()
    {
        const QString file = WriteFile(FDir(), QStringLiteral("plain"), "x");
        // Uses a regular file as if it were a folder, which makes creating the document impossible
        // for any user, root included.
        const QString path = file + QStringLiteral("/doc.rtf");
        TRichEdit edit;
        TypeRuns(edit, QStringLiteral("a/0000ff/0"));
        QString thrown;
        QVERIFY_THROWS_EXCEPTION(EFCreateError, KeepingMessage(thrown, [&] { edit.Lines.SaveToFile(path); }));
#ifdef Q_OS_WIN
        // Windows' own words, in the language of the system.
        const QString reason = qt_error_string(ERROR_PATH_NOT_FOUND);
#else
        const QString reason = QStringLiteral("Not a directory");
#endif
        QCOMPARE(thrown, QStringLiteral("Cannot create file %1: %2").arg(path, reason));
        QCOMPARE(ReadFile(file), QByteArray("x"));
    }

    // A folder that refuses new files.
    void saveIntoRefusingFolderKeepsOldFile()
    {
        const QString folder = FDir().filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/doc.rtf");
        // Written before the folder is locked, since no file can be added to it afterwards.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content");
        old.close();

        // Has to live until the end of the test, so that the save and the checks after it run
        // against the locked folder.
        const TLockedFolder lock(folder);
        if (!lock.Locked())
            QSKIP("the folder cannot be locked here (chattr +i refused)");

        TRichEdit edit;
        TypeRuns(edit, QStringLiteral("new/0000ff/0"));
        QString thrown;
        QVERIFY_THROWS_EXCEPTION(EFCreateError, KeepingMessage(thrown, [&] { edit.Lines.SaveToFile(path); }));
        // chattr +i stops root with "Operation not permitted", a read-only
        // folder a user with "Permission denied".
        QVERIFY2(thrown == QStringLiteral("Cannot create file %1: Operation not permitted").arg(path)
                     || thrown == QStringLiteral("Cannot create file %1: Permission denied").arg(path),
                 qPrintable(thrown));
        // The save is refused although doc.rtf is already there, and its old bytes must be
        // untouched.
        QCOMPARE(ReadFile(path), QByteArray("old content"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("doc.rtf")});
    }

    // The write itself fails half-way (a file size limit stops it for root
    // too): the old file must stay as it was.
    void saveFailingMidWriteKeepsOldFile()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no limit of a file's size to make a write fail half-way");
#else
        const QString path = WriteFile(FDir(), QStringLiteral("doc.rtf"), "old content");
        TRichEdit edit;
        TypeRuns(edit, QStringLiteral("new/0000ff/0"));

        rlimit saved{};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with "File too large" instead, so it has to be set before the limit is
        // lowered.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit goes down, to 64 bytes per file; the hard one stays, so the process
        // may raise it again.
        small.rlim_cur = 64;
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        // The limit holds for the whole process and would hit later tests too. The guard puts it
        // back on every way out, including the early return of a failed check.
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        });

        QString thrown;
        QVERIFY_THROWS_EXCEPTION(EStreamError, KeepingMessage(thrown, [&] { edit.Lines.SaveToFile(path); }));
        QCOMPARE(thrown, QStringLiteral("Failed to Save Stream: File too large"));
        QCOMPARE(ReadFile(path), QByteArray("old content"));
        // The half-written data must not stay behind under another name either.
        QCOMPARE(QDir(FDir().path()).entryList(QDir::Files), QStringList{QStringLiteral("doc.rtf")});
#endif
    }

private:
    // QTemporaryDir deletes its folder when it is destroyed, so the files live until the next
    // init() or the end of the test object. FDir() may be used only after init() has filled this.
    std::unique_ptr<QTemporaryDir> FTemp;
    QTemporaryDir &FDir() { return *FTemp; }
};

QTEST_MAIN(TestRichEditStream)
#include "tst_RichEditStream.moc"
