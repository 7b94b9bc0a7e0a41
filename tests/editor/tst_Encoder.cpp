/*
 * Checks how coloured, styled text becomes board bytes, in two steps. AttrTxtToStr reads a field
 * or its document and gives code page 1251 bytes, with 0x10 and a code where the attributes change
 * and 0x11 and a number of seconds for a pause; WinToDos then maps such bytes to the board's
 * character set. Most tests run once per row of the table built by the function of the same name
 * ending in _data, and each builds a field of its own, so no state passes between rows. Besides
 * the bytes, the tests hold the field version to its side effects: where it leaves the caret, how
 * often it signals, and that text and undo steps stay as they were.
 */
#include "editor/Encoder.h"
#include "text/codepages/CodePage1251.h"
#include "text/Exceptions.h"
#include "platform/controls/RichEdit.h"
#include "tests/platform/Thrown.h"

#include <QHash>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QStringEncoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#include <QTest>
#include <QTextCursor>

#include <algorithm>

namespace {

// A piece of text typed with one colour and style set.
struct Segment
{
    QByteArray text; // code page 1251
    // clWindowText stands for "no colour set": Fill then inserts with an empty format and ignores
    // the style.
    TColor color;
    TFontStyles style;
};
using Segments = QList<Segment>;

// The defaults, red with no style, encode as code 1, which is why rows that name no colour expect
// 10 01 in front. A literal passed as text ends at its first zero byte.
Segment S(const QByteArray &text, TColor color = clRed, TFontStyles style = {})
{
    return {text, color, style};
}

// Types the segments into the field as a user would: attributes first, then the text.
void Fill(TRichEdit &edit, const Segments &segments)
{
    for (const Segment &s : segments) {
        // This branch goes around SelAttributes, since setting a colour there, even clWindowText,
        // would not test a format that has none.
        if (s.color == clWindowText) {
            // Automatic colour: a format without a colour of its own.
            QTextCursor c = edit.textCursor();
            // The cursor takes Unicode, so the code page 1251 bytes are decoded first; SetSelText
            // below takes the bytes themselves.
            c.insertText(CodePage1251::Decode(s.text), QTextCharFormat());
            // textCursor() gives a copy, so it has to be set back for the next segment to be typed
            // after this one.
            edit.setTextCursor(c);
            continue;
        }
        edit.SelAttributes.SetColor(s.color);
        edit.SelAttributes.SetStyle(s.style);
        edit.SetSelText(s.text);
    }
}

// Makes control codes and zero bytes readable when a comparison fails: switch 1 followed by A
// shows as "10 01 41".
QByteArray Hex(const QByteArray &bytes)
{
    return bytes.toHex(' ').toUpper();
}

} // namespace

// Lets a test table hold Segments as a column. The macro specialises a template at global scope,
// so it must stay outside the unnamed namespace.
Q_DECLARE_METATYPE(Segments)

class TestEncoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void attrTxtToStr_data();
    void attrTxtToStr();
    void conversionErrors_data();
    void conversionErrors();
    void emptyFieldGivesLeadingSwitchOnly();
    void leavesTheCaretAfterTheLastCharacter_data();
    void leavesTheCaretAfterTheLastCharacter();
    void attributeCodes_data();
    void attributeCodes();
    void winToDosOverAllBytes();
    void winToDosExamples_data();
    void winToDosExamples();
};

void TestEncoder::attrTxtToStr_data()
{
    QTest::addColumn<Segments>("segments");
    QTest::addColumn<QByteArray>("expected");

    // The styles choose the mode and add to the colour's number (red 1, lime 2, yellow 3): none
    // adds 0, underline 4, both flags 8, strike-out alone 12. Yellow scroll-down is thus 12 + 3 =
    // 0x0F, and red scroll-up 8 + 1 = 0x09.
    const TFontStyles steady;
    const TFontStyles flash(fsUnderline);
    const TFontStyles scrollUp = fsUnderline | fsStrikeOut;
    const TFontStyles scrollDown(fsStrikeOut);

    // Literals are split after an escape because a hex escape swallows every hex digit that
    // follows: "\x01AB" would be read as one number, not as code 1 and two letters.
    QTest::newRow("AB red steady: one leading switch")
        << Segments{S("AB")} << QByteArray("\x10\x01" "AB");
    QTest::newRow("red A, green B")
        << Segments{S("A"), S("B", clLime)} << QByteArray("\x10\x01" "A\x10\x02" "B");
    QTest::newRow("red A, green flashing B")
        << Segments{S("A"), S("B", clLime, flash)} << QByteArray("\x10\x01" "A\x10\x06" "B");
    QTest::newRow("red A, yellow scroll-down B")
        << Segments{S("A"), S("B", clYellow, scrollDown)} << QByteArray("\x10\x01" "A\x10\x0F" "B");
    QTest::newRow("red A, red scroll-up B")
        << Segments{S("A"), S("B", clRed, scrollUp)} << QByteArray("\x10\x01" "A\x10\x09" "B");
    // B has code 0, so no switch is written for it, yet it still counts as a change: C needs a new
    // switch although its code equals the last one written.
    QTest::newRow("bold B has no attribute; C gets a switch again")
        << Segments{S("A"), S("B", clRed, fsBold), S("C")} << QByteArray("\x10\x01" "AB\x10\x01" "C");
    QTest::newRow("italic flash is no mode")
        << Segments{S("A", clLime), S("B", clLime, fsItalic | fsUnderline)} << QByteArray("\x10\x02" "AB");
    // A first character with code 0 gets no switch at all, unlike an empty field, which still
    // gives 10 01.
    QTest::newRow("black first character: no leading switch")
        << Segments{S("A", clBlack), S("B")} << QByteArray("A\x10\x01" "B");
    QTest::newRow("automatic colour first character: no leading switch")
        << Segments{S("A", clWindowText), S("B", clLime)} << QByteArray("A\x10\x02" "B");
    // AB and CD are typed separately but share code 7, so one switch covers both; the fall back to
    // steady lime then needs code 2.
    QTest::newRow("switches only on change")
        << Segments{S("AB", clYellow, flash), S("CD", clYellow, flash), S("E", clLime, steady)}
        << QByteArray("\x10\x07" "ABCD\x10\x02" "E");
    QTest::newRow("Russian word in steady red")
        << Segments{S("\xCF\xF0\xE8\xE2\xE5\xF2")} << QByteArray("\x10\x01\xCF\xF0\xE8\xE2\xE5\xF2");
    // 0xB6 is the pause marker, and the digit after it goes out as its value: '5' becomes the byte
    // 05, not 35.
    QTest::newRow("A and pause of 5 seconds")
        << Segments{S("A\xB6" "5")} << QByteArray("\x10\x01" "A\x11\x05");
    QTest::newRow("green marker after red A: switch before the pause")
        << Segments{S("A"), S("\xB6" "5", clLime)} << QByteArray("\x10\x01" "A\x10\x02\x11\x05");
    // The digit's own colour is passed over. B is compared with the red of the marker, so it needs
    // no switch here, while in the next row a lime B does, even though the digit was already lime.
    QTest::newRow("green digit only, then red B: no switch")
        << Segments{S("A\xB6"), S("5", clLime), S("B")} << QByteArray("\x10\x01" "A\x11\x05" "B");
    QTest::newRow("green digit only, then green B: switch")
        << Segments{S("A\xB6"), S("5", clLime), S("B", clLime)} << QByteArray("\x10\x01" "A\x11\x05\x10\x02" "B");
    // The length is given because the expected bytes end in a zero, which would otherwise be taken
    // as the end of the literal and dropped.
    QTest::newRow("zero-second pause")
        << Segments{S("\xB6" "0")} << QByteArray("\x10\x01\x11\x00", 4);
    QTest::newRow("only one digit is taken")
        << Segments{S("\xB6" "12")} << QByteArray("\x10\x01\x11\x01" "2");
    QTest::newRow("line break dropped, attributes kept")
        << Segments{S("A"), S("\r\n", clRed), S("B", clLime)} << QByteArray("\x10\x01" "A\x10\x02" "B");
    QTest::newRow("tab dropped")
        << Segments{S("A\tB")} << QByteArray("\x10\x01" "AB");
    QTest::newRow("marker after a line break")
        << Segments{S("A\r\n\xB6" "3")} << QByteArray("\x10\x01" "A\x11\x03");
}

void TestEncoder::attrTxtToStr()
{
    QFETCH(Segments, segments);
    QFETCH(QByteArray, expected);
    TRichEdit edit;
    Fill(edit, segments);
    QCOMPARE(Hex(AttrTxtToStr(edit)), Hex(expected));
}

// Each row has one bad marker. The position points just before that marker, while the caret ends
// after the character that failed: in "A¶x" these are 1 and 3. When the marker is last there is
// nothing more to read, so the message quotes an empty string and the caret stays right after the
// marker.
void TestEncoder::conversionErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("position"); // the caret right before the bad marker
    QTest::addColumn<int>("caret");    // where the field's caret is left: after the character read last
    QTest::newRow("letter after marker") << QByteArray("A\xB6x") << QStringLiteral("'x' is not a valid integer value") << 1 << 3;
    QTest::newRow("space after marker") << QByteArray("\xB6 1") << QStringLiteral("' ' is not a valid integer value") << 0 << 2;
    QTest::newRow("sign after marker") << QByteArray("\xB6+") << QStringLiteral("'+' is not a valid integer value") << 0 << 2;
    QTest::newRow("dollar after marker") << QByteArray("\xB6$") << QStringLiteral("'$' is not a valid integer value") << 0 << 2;
    // The message shows the decoded character: byte E6 must appear as ж.
    QTest::newRow("cyrillic letter after marker") << QByteArray("\xB6\xE6") << QStringLiteral("'ж' is not a valid integer value") << 0 << 2;
    QTest::newRow("two markers in a row") << QByteArray("\xB6\xB6" "5") << QStringLiteral("'¶' is not a valid integer value") << 0 << 2;
    QTest::newRow("marker as last character") << QByteArray("AB\xB6") << QStringLiteral("'' is not a valid integer value") << 2 << 3;
    QTest::newRow("marker alone") << QByteArray("\xB6") << QStringLiteral("'' is not a valid integer value") << 0 << 1;
    QTest::newRow("second marker last") << QByteArray("\xB6" "5\xB6") << QStringLiteral("'' is not a valid integer value") << 2 << 3;
    // A line break counts one position, and the good pause before is passed.
    QTest::newRow("after a line break") << QByteArray("\xB6" "1a\r\nb\xB6!") << QStringLiteral("'!' is not a valid integer value") << 5 << 7;
    // The tab is skipped in the search for the digit, so q is the character reported, but it still
    // takes up a position: the caret ends at 3, not 2.
    QTest::newRow("tab between marker and letter") << QByteArray("\xB6\tq") << QStringLiteral("'q' is not a valid integer value") << 0 << 3;
}

void TestEncoder::conversionErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    TRichEdit edit;
    edit.SetSelText(text);
    QFETCH(int, position);
    QFETCH(int, caret);
    // The caret goes to the start before the spy is attached, so this move is not counted and the
    // single signal expected below comes from the conversion.
    edit.SetSelStart(0);
    QSignalSpy moves(&edit, &TRichEdit::OnSelectionChange);
    QString thrown;
    // No row expects -1, so a position that was never caught fails the comparison.
    int at = -1;
    // The inner catch takes the position and rethrows, so the macro still sees the exception and
    // checks that it is an EConvertError.
    QVERIFY_THROWS_EXCEPTION(EConvertError, KeepingMessage(thrown, [&] {
        try {
            AttrTxtToStr(edit);
        } catch (const EPauseMarkerError &e) {
            at = e.Position();
            throw;
        }
    }));
    QCOMPARE(thrown, message);
    QCOMPARE(at, position);
    // The caret is moved, and signalled once, even though the conversion threw.
    QCOMPARE(edit.SelStart(), caret);
    QCOMPARE(moves.count(), 1);

    // The same error from the document alone.
    at = -1;
    // The document version has no caret to move, so the message and the position are all there is
    // to compare.
    QVERIFY_THROWS_EXCEPTION(EConvertError, KeepingMessage(thrown, [&] {
        try {
            AttrTxtToStr(*edit.document());
        } catch (const EPauseMarkerError &e) {
            at = e.Position();
            throw;
        }
    }));
    QCOMPARE(thrown, message);
    QCOMPARE(at, position);
}

void TestEncoder::emptyFieldGivesLeadingSwitchOnly()
{
    TRichEdit edit;
    QCOMPARE(Hex(AttrTxtToStr(edit)), Hex("\x10\x01"));
    edit.SetSelText("\r\n\r\n");
    // Shows that the line breaks really are in the field, so the same result below means they were
    // dropped, not that the field was still empty.
    QCOMPARE(edit.Lines.Count(), 2);
    QCOMPARE(Hex(AttrTxtToStr(edit)), Hex("\x10\x01"));
}

void TestEncoder::leavesTheCaretAfterTheLastCharacter_data()
{
    QTest::addColumn<Segments>("segments");
    QTest::addColumn<int>("from");       // the caret before; the text selected from 0 up to it
    QTest::addColumn<bool>("typeYellow"); // yellow set at the caret for what is typed next
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("colour"); // what the feedback reads there
    QTest::addColumn<int>("style");
    const Segments abc{S("AB"), S("C", clLime, fsUnderline)};
    QTest::newRow("selection over AB") << abc << 2 << false << 3 << int(clLime) << int(fsUnderline);
    // The caret already stands at 3, so nothing moves, but the yellow waiting to be typed must
    // give way to C's lime and underline, and one signal is still expected.
    QTest::newRow("caret already after C, yellow to be typed") << abc << 3 << true << 3 << int(clLime) << int(fsUnderline);
    // Dropped characters after A do not pull the caret along; it stops at 1. In the row with tabs
    // alone nothing is kept, and the caret goes after the first of them.
    QTest::newRow("line breaks and a tab after the text")
        << Segments{S("A", clYellow), S("\r\n\t\r\n")} << 0 << false << 1 << int(clYellow) << 0;
    QTest::newRow("pause: after its digit") << Segments{S("A\xB6"), S("3", clLime)} << 0 << false << 3 << int(clLime) << 0;
    QTest::newRow("nothing kept: after the first character")
        << Segments{S("\t", clYellow, fsStrikeOut), S("\t")} << 2 << false << 1 << int(clYellow) << int(fsStrikeOut);
    QTest::newRow("empty field") << Segments{} << 0 << false << 0 << int(clRed) << 0;
}

// The caret ends right after the last character read, with no selection, and
// the window hears of it once, reading that character's attributes; the text
// and its attributes stay as they were.
void TestEncoder::leavesTheCaretAfterTheLastCharacter()
{
    QFETCH(Segments, segments);
    QFETCH(int, from);
    QFETCH(bool, typeYellow);
    QFETCH(int, caret);
    QFETCH(int, colour);
    QFETCH(int, style);
    TRichEdit edit;
    Fill(edit, segments);
    edit.SetSelStart(0);
    edit.SetSelLength(from);
    if (typeYellow) {
        edit.SetSelStart(from);
        edit.SelAttributes.SetColor(clYellow);
    }
    // Text, runs and undo steps are recorded before the conversion and compared after it, so
    // reading the field must not edit it or add an undo step.
    const QByteArray text = edit.Lines.Text();
    const std::vector<TTextRun> runs = TextRuns(*edit.document());
    const int undoSteps = edit.document()->availableUndoSteps();

    QSignalSpy changes(&edit, &TRichEdit::OnChange);
    QList<int> caretSeen;
    QList<QPair<TColor, int>> attributesSeen;
    // Caret and attributes are read inside the handler, because a listener must find them already
    // in place when the signal arrives, not just afterwards. Connecting this late keeps the set-up
    // above out of the lists.
    connect(&edit, &TRichEdit::OnSelectionChange, this, [&] {
        caretSeen.append(edit.SelStart());
        attributesSeen.append({edit.SelAttributes.Color(), int(edit.SelAttributes.Style())});
    });
    const QByteArray board = AttrTxtToStr(edit);
    // Converting the document must give the same bytes without a signal: the lists are checked
    // after both calls and may hold one entry.
    QCOMPARE(board, AttrTxtToStr(*edit.document()));
    QCOMPARE(caretSeen, QList<int>{caret});
    // The extra parentheses keep the commas in the type and the braces from splitting the macro's
    // arguments.
    QCOMPARE(attributesSeen, (QList<QPair<TColor, int>>{{TColor(colour), style}}));
    QCOMPARE(edit.SelStart(), caret);
    QCOMPARE(edit.SelLength(), 0);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(edit.Lines.Text(), text);
    QVERIFY(TextRuns(*edit.document()) == runs);
    QCOMPARE(edit.document()->availableUndoSteps(), undoSteps);
}

void TestEncoder::attributeCodes_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("code");
    const int colors[] = {clRed, clLime, clYellow};
    const int styles[] = {0, fsUnderline, fsUnderline | fsStrikeOut, fsStrikeOut};
    // Rows follow styles, columns follow colors. Underline with strike-out is row 2 and lime is
    // column 1, which gives 10.
    const int expected[4][3] = {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}, {13, 14, 15}};
    for (int m = 0; m < 4; ++m)
        for (int c = 0; c < 3; ++c)
            QTest::addRow("style %d colour %06X", styles[m], colors[c]) << colors[c] << styles[m] << expected[m][c];
    // Code 0 means that the pair has no switch. The match is exact: an added bold flag, or a red
    // one step off as in the last row, is enough to lose the code.
    QTest::newRow("bold red") << int(clRed) << int(fsBold) << 0;
    QTest::newRow("red, all four flags") << int(clRed) << 15 << 0;
    QTest::newRow("black steady") << int(clBlack) << 0 << 0;
    QTest::newRow("silver steady") << int(clSilver) << 0 << 0;
    QTest::newRow("window text steady") << int(clWindowText) << 0 << 0;
    QTest::newRow("nearly red") << 0x0000FE << 0 << 0;
}

void TestEncoder::attributeCodes()
{
    QFETCH(int, color);
    QFETCH(int, style);
    QFETCH(int, code);
    QCOMPARE(AttrCode(TFontStyles::fromInt(style), TColor(color)), code);
}

void TestEncoder::winToDosOverAllBytes()
{
    // Expected board bytes found independently: decode each code page 1251 byte
    // with the system codec, then take the code page 866 byte of that character
    // from the system codec for the letters, and the display rules for symbols.
#ifdef Q_OS_WIN
    // Qt without ICU knows no windows-1251; Windows itself does.
    const auto decode1251 = [](const QByteArray &bytes) {
        // A failed conversion returns 0 and so gives an empty string, which the size check in the
        // loop catches.
        wchar_t out[4] = {};
        return QString::fromWCharArray(out, MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()), out, 4));
    };
#else
    QStringDecoder cp1251("windows-1251");
    QVERIFY(cp1251.isValid());
    const auto decode1251 = [&cp1251](const QByteArray &bytes) { return cp1251.decode(bytes); };
#endif
    // Several characters may share one board byte, as all the double quotes do. Small ё keeps its
    // own byte B8 instead of the F1 that code page 866 gives it. A character not listed here is
    // expected to become '?'.
    const QHash<char16_t, unsigned char> symbols = {
        {u'Ё', 0xF0}, {u'Є', 0xF2}, {u'є', 0xF3}, {u'Ї', 0xF4}, {u'ї', 0xF5}, {u'Ў', 0xF6},
        {u'ў', 0xF7}, {u'°', 0xF8}, {u'•', 0xF9}, {u'·', 0xFA}, {u'№', 0xFC}, {u'¤', 0xFD},
        {u'ё', 0xB8},
        {0x00A0, ' '}, {u'«', '"'}, {u'»', '"'}, {u'„', '"'}, {u'“', '"'}, {u'”', '"'},
        {u'‘', '\''}, {u'’', '\''}, {u'‚', '\''}, {u'‹', '<'}, {u'›', '>'},
        {u'–', '-'}, {u'—', '-'}, {0x00AD, '-'}, {u'…', '.'},
        {u'І', 'I'}, {u'і', 'i'}, {u'Ј', 'J'}, {u'ј', 'j'}, {u'Ѕ', 'S'}, {u'ѕ', 's'},
    };
    for (int b = 0; b < 256; ++b) {
        const QByteArray in(1, char(b));
        unsigned char expected;
        // The lower half must pass unchanged, control bytes included, as WinToDos runs over
        // strings that already hold switches, codes and seconds.
        if (b < 0x80) {
            expected = uchar(b);
        } else {
            const QString u = decode1251(in);
            QCOMPARE(u.size(), 1);
            const char16_t ch = u.at(0).unicode();
            // The range covers А to я. Ё and ё lie outside it in Unicode and are looked up among
            // the symbols instead.
            if (ch >= 0x0410 && ch <= 0x044F) {
#ifdef Q_OS_WIN
                char dosBytes[4] = {};
                const int n = WideCharToMultiByte(866, 0, reinterpret_cast<const wchar_t *>(u.utf16()), int(u.size()),
                                                  dosBytes, 4, nullptr, nullptr);
                const QByteArray dos(dosBytes, n);
#else
                QStringEncoder cp866("IBM866");
                QVERIFY(cp866.isValid());
                const QByteArray dos = cp866.encode(u);
#endif
                QCOMPARE(dos.size(), 1);
                expected = uchar(dos[0]);
            } else {
                // The pause marker's character ¶ is not listed, so a marker byte reaching WinToDos
                // comes out as '?'; AttrTxtToStr has to turn markers into pauses first.
                expected = symbols.value(ch, '?');
            }
        }
        const QByteArray out = WinToDos(in);
        QCOMPARE(out.size(), 1);
        // The message names the input byte, since the loop covers all 256 in one test and the two
        // results alone would not tell which one failed.
        QVERIFY2(uchar(out[0]) == expected,
                 qPrintable(QString::asprintf("byte 0x%02X gave 0x%02X, expected 0x%02X", b, uchar(out[0]), expected)));
    }
}

void TestEncoder::winToDosExamples_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("Привет") << QByteArray("\x10\x01\xCF\xF0\xE8\xE2\xE5\xF2")
                            << QByteArray("\x10\x01\x8F\xE0\xA8\xA2\xA5\xE2");
    QTest::newRow("capital Ё then ж") << QByteArray("\xA8\xE6") << QByteArray("\xF0\xA6");
    QTest::newRow("small ё then ж") << QByteArray("\xB8\xE6") << QByteArray("\xB8\xA6");
    // Both lengths are given because of the zero seconds in the middle; without them the
    // comparison would stop after three bytes.
    QTest::newRow("switch, pause and seconds unchanged")
        << QByteArray("\x10\x0F\x11\x00\x11\x09", 6) << QByteArray("\x10\x0F\x11\x00\x11\x09", 6);
}

void TestEncoder::winToDosExamples()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    QCOMPARE(Hex(WinToDos(in)), Hex(out));
}

// The test class is defined in a .cpp file, so its moc output has to be included below for
// Q_OBJECT to link.
QTEST_MAIN(TestEncoder)
#include "tst_Encoder.moc"
