/*
 * Feeds damaged and foreign byte strings to a rich edit by way of a temporary file and checks the
 * text and attributes that come out. A table pairs bytes with the text expected; one test takes
 * each row, compares the text, checks the field's positions, then saves and reloads to compare
 * again. A separate test covers colours and sizes out of range. Random input comes from fixed
 * seeds, so a failing row can be repeated.
 */
#include "FieldDump.h"

#include "text/codepages/CodePage1251.h"
#include "text/Exceptions.h"
#include "platform/controls/RichEdit.h"

#include <QRandomGenerator>
#include <QTest>

// Broken, absurd and foreign files: each loads what it can or fails with the
// stream error, never crashes or hangs, and leaves the field consistent.
class TestRtfHostile : public QObject
{
    Q_OBJECT

private:
    static QByteArray Garbage(qsizetype size, quint32 seed)
    {
        QByteArray b(size, Qt::Uninitialized);
        QRandomGenerator gen(seed);
        for (char &c : b)
            c = char(gen.bounded(256));
        return b;
    }

    // Random RTF-ish tokens, so the reader gets past its first group.
    static QByteArray TokenSoup(int count, quint32 seed)
    {
        // Pieces are joined with no separator, so neighbours fuse into new input: "\\b" before "x"
        // reads as the control word bx.
        static const char *const Pieces[] = {"{", "}", "\\b", "\\cf3", "\\fs-5", "\\u-1", "\\uc9", "\\'ff",
                                             "\\'", "\\bin2 ", "\\*", "\\fonttbl", "\\f7", "\\colortbl",
                                             "\\red300;", ";", "x", "\\par", "\\upr", "\\ud", "\\\\", "\xff"};
        QRandomGenerator gen(seed);
        QByteArray b = "{\\rtf1";
        for (int i = 0; i < count; ++i)
            b += Pieces[gen.bounded(int(std::size(Pieces)))];
        return b;
    }

private Q_SLOTS:
    void init()
    {
        // A failure here makes Qt Test skip the row, as no file could be written.
        QVERIFY(FDir.isValid());
    }

    void loadsWhatItCan_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // Lines.Text in Unicode; "*" when any text will do

        QTest::newRow("empty file") << QByteArray() << QString();
        QTest::newRow("only the signature") << QByteArray("{\\rtf") << QString();
        QTest::newRow("truncated in the body")
            << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\cf1 abc\\'c") << QStringLiteral("abc\r\n");
        QTest::newRow("truncated in the font table") << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Ari") << QString();
        QTest::newRow("truncated in a unicode skip") << QByteArray("{\\rtf1 a\\uc5\\u1055") << QStringLiteral("aП\r\n");
        // The b is lost, yet c must appear: groups past the limit still have to be counted, so
        // that 100000 closing braces lead back to the outer group.
        QTest::newRow("nesting far past the limit")
            << QByteArray("{\\rtf1 a") + QByteArray(100000, '{') + "b" + QByteArray(100000, '}') + "c}"
            << QStringLiteral("ac\r\n");
        QTest::newRow("a million open groups") << QByteArray("{\\rtf1 a") + QByteArray(1000000, '{') + "b"
                                               << QStringLiteral("a\r\n");
        QTest::newRow("bin count past the end")
            << QByteArray("{\\rtf1 a\\bin999999999999 xyz}") << QStringLiteral("a\r\n");
        QTest::newRow("negative bin") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringLiteral("ab\r\n");
        QTest::newRow("absurd unicode value") << QByteArray("{\\rtf1 a\\u-99999999?b}") << QStringLiteral("a?b\r\n");
        // The skip swallows " abc" but must end with its group, or d would be lost too.
        QTest::newRow("absurd unicode skip") << QByteArray("{\\rtf1 {\\uc999999999\\u1055 abc}d}")
                                             << QStringLiteral("Пd\r\n");
        // Adding 65536 gives D83D and DE00, halves of one surrogate pair. The a between them keeps
        // them apart, so each becomes its own question mark.
        QTest::newRow("lone surrogates") << QByteArray("{\\rtf1 \\u-10179?a\\u-8704?}") << QStringLiteral("?a?\r\n");
        QTest::newRow("overlong control word")
            << QByteArray("{\\rtf1 \\") + QByteArray(100000, 'a') + " x}" << QStringLiteral("x\r\n");
        QTest::newRow("overlong parameter")
            << QByteArray("{\\rtf1 \\fs") + QByteArray(100000, '9') + " x}" << QStringLiteral("x\r\n");
        QTest::newRow("huge font name")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 ") + QByteArray(1000000, 'F') + ";}}\\f0 x}" << QStringLiteral("x\r\n");
        QTest::newRow("unicode line separators become breaks")
            << QByteArray("{\\rtf1 a\\u8232?b\\u8233?c\\u65532?}") << QStringLiteral("a\r\nb\r\nc?\r\n");
        // CR followed by LF is one break, but LF followed by CR is two, hence the empty line after
        // c.
        QTest::newRow("control bytes as line ends")
            << QByteArray("{\\rtf1 a\\'0db\\'0d\\'0ac\\'0a\\'0d}") << QStringLiteral("a\r\nb\r\nc\r\n\r\n");
        // Read as code page 1251, E9 would be й; the question mark shows that it is not.
        QTest::newRow("unknown code pages fall back")
            << QByteArray("{\\rtf1\\ansi\\ansicpg99999{\\fonttbl{\\f0\\cpg-4\\fcharset77777 A;}}\\f0\\'e9}")
            << QStringLiteral("?\r\n");
        QTest::newRow("text after the end") << QByteArray("{\\rtf1 a}}}}}} b") << QStringLiteral("a\r\n");
        QTest::newRow("not RTF") << QByteArray("hello {\\b world}") << QStringLiteral("hello {\\b world}\r\n");
        QTest::newRow("RTF signature not at the start") << QByteArray(" {\\rtf1 x}") << QStringLiteral(" {\\rtf1 x}\r\n");
        // The euro sign exists in code page 1251, the last two characters do not. The final one
        // takes four bytes here and two UTF-16 units, but must give a single question mark.
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8 \xE2\x82\xAC \xE2\x9C\x93 \xF0\x9F\x98\x80")
            << QStringLiteral("При € ? ?\r\n");
        QTest::newRow("code page 1251 plain text") << CodePage1251::Encode(u"Привет ¶5") << QStringLiteral("Привет ¶5\r\n");
        QTest::newRow("CR, LF and CRLF each end a line")
            << QByteArray("a\rb\nc\r\nd\r\n") << QStringLiteral("a\r\nb\r\nc\r\nd\r\n");
        // The last line, empty, is no line of Lines.Text.
        QTest::newRow("empty lines kept") << QByteArray("\n\nx\n\n") << QStringLiteral("\r\n\r\nx\r\n");
        QTest::newRow("random garbage") << Garbage(1 << 18, 1) << QStringLiteral("*");
        QTest::newRow("random garbage behind the signature") << QByteArray("{\\rtf1") + Garbage(1 << 18, 2)
                                                             << QStringLiteral("*");
        QTest::newRow("random tokens") << TokenSoup(200000, 3) << QStringLiteral("*");
    }

    void loadsWhatItCan()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TRichEdit edit;
        // The name has no extension, so it gives no hint whether the bytes are RTF or plain text.
        edit.Lines.LoadFromFile(WriteFile(FDir, QStringLiteral("hostile"), bytes));
        if (text != QStringLiteral("*"))
            QCOMPARE(edit.Lines.Text(), CodePage1251::Encode(text));
        QVERIFY(PositionsAgree(edit));
        // What was loaded can be saved and read back unchanged.
        const QString again = FDir.filePath(QStringLiteral("again.rtf"));
        edit.Lines.SaveToFile(again);
        TRichEdit back;
        back.Lines.LoadFromFile(again);
        QCOMPARE(back.Lines.Text(), edit.Lines.Text());
        // Lines.Text reads the same with or without a final line break, so the length is needed to
        // notice one gained or lost.
        QCOMPARE(back.TextLength(), edit.TextLength());
    }

    void absurdAttributesAreClamped()
    {
        TRichEdit edit;
        // Colour 2 is clamped to red 255, green 0, blue 7, dumped as 0700ff with blue first.
        // Indexes 99 and -1 name no entry and leave colour 1 in force, so a, b and c form one run.
        edit.Lines.LoadFromFile(WriteFile(
            FDir, QStringLiteral("attrs.rtf"),
            "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red999\\green-4\\blue7;}\\fs99999\\cf1 a\\cf99 b\\cf-1 c"
            "\\cf2 d\\fs0 e}"));
        QCOMPARE(DumpRuns(edit), QStringLiteral("abc/0000ff/0 | de/0700ff/0"));
        edit.SetSelStart(1);
        // The dump does not split d from e, whose sizes differ, so sizes are checked here. RTF
        // counts half points: 99999 asks for nearly 50000 points.
        QCOMPARE(edit.SelAttributes.Size(), 1638);
        edit.SetSelStart(5);
        // Position 5 is the end of "abcde", so this reads the size of e, where zero was raised to
        // 1.
        QCOMPARE(edit.SelAttributes.Size(), 1);
    }

private:
    QTemporaryDir FDir;
};

QTEST_MAIN(TestRtfHostile)
#include "tst_RtfHostile.moc"
