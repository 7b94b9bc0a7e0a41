// The encoder reads each character's colour and style set from the text's
// runs. Here every board string, error and caret position it gives is
// compared with a reading through the field's caret, character by character,
// as the window sees the text: for texts typed in every colour and mode,
// generated texts and every document of the fuzz corpora.
#include "editor/Encoder.h"
#include "text/Convert.h"
#include "text/codepages/CodePage1251.h"
#include "platform/controls/RichEdit.h"
#include "text/rtf/CharFormat.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>

#include <vector>

namespace {

// What one reading gives.
struct TRead
{
    QByteArray Board;
    QString Error;   // the message of EPauseMarkerError, empty when none
    int ErrorAt = -1; // its position
    int Caret = -1;   // after the last character read
};

// Reads as the window's caret does: the caret put right after each kept
// character in turn, the attributes taken from the field there.
TRead ThroughCaret(TRichEdit &Edit)
{
    TRead r;
    std::vector<int> caretAfter;
    const QByteArray kept = KeptText(Edit.Lines.Text(), &caretAfter);
    const auto readAt = [&](int caret, TFontStyles &style, TColor &color) {
        Edit.SetSelStart(caret);
        style = Edit.SelAttributes.Style();
        color = Edit.SelAttributes.Color();
    };
    try {
        TFontStyles prevStyle;
        TColor prevColor;
        readAt(kept.isEmpty() ? 1 : caretAfter[0], prevStyle, prevColor);
        if (const int code = AttrCode(prevStyle, prevColor))
            r.Board += QByteArray(1, AttrSwitch) + char(code);
        for (qsizetype i = 0; i < kept.size(); ++i) {
            const auto c = static_cast<unsigned char>(kept[i]);
            TFontStyles style;
            TColor color;
            readAt(caretAfter[size_t(i)], style, color);
            if (i > 0 && static_cast<unsigned char>(kept[i - 1]) == PauseMarker) {
                r.ErrorAt = caretAfter[size_t(i - 1)] - 1;
                r.Board += char(StrToInt(QByteArray(1, char(c))));
                r.ErrorAt = -1;
                continue;
            }
            if ((style != prevStyle || color != prevColor) && AttrCode(style, color))
                r.Board += QByteArray(1, AttrSwitch) + char(AttrCode(style, color));
            prevStyle = style;
            prevColor = color;
            r.Board += c == PauseMarker ? PauseCode : char(c);
        }
        const qsizetype n = kept.size();
        if (n > 0 && static_cast<unsigned char>(kept[n - 1]) == PauseMarker) {
            r.ErrorAt = caretAfter[size_t(n - 1)] - 1;
            StrToInt(QByteArray());
        }
    } catch (const EConvertError &e) {
        r.Error = e.Message();
        r.Board.clear();
    }
    r.Caret = Edit.SelStart();
    return r;
}

// The encoder over the runs of the field's document, no widget involved.
TRead FromRuns(const QTextDocument &Document)
{
    TRead r;
    try {
        r.Board = AttrTxtToStr(TextRuns(Document), &r.Caret);
    } catch (const EPauseMarkerError &e) {
        r.Error = e.Message();
        r.ErrorAt = e.Position();
        r.Board.clear();
    }
    return r;
}

// The encoder over the field, as the window calls it.
TRead InField(TRichEdit &Edit)
{
    TRead r;
    try {
        r.Board = AttrTxtToStr(Edit);
    } catch (const EPauseMarkerError &e) {
        r.Error = e.Message();
        r.ErrorAt = e.Position();
    }
    r.Caret = Edit.SelStart();
    return r;
}

void CompareReads(const TRead &got, const TRead &expected)
{
    QCOMPARE(got.Board.toHex(' '), expected.Board.toHex(' '));
    QCOMPARE(got.Error, expected.Error);
    QCOMPARE(got.ErrorAt, expected.ErrorAt);
    QCOMPARE(got.Caret, expected.Caret);
}

// How a piece of text gets its format.
enum TWay {
    Typed,     // colour and style set through the field, then the text typed
    Automatic, // a format without a colour of its own, the styles set
    Bare,      // a format that names only some of its properties
};

struct TPiece
{
    QByteArray Text;
    TColor Color = clRed;
    int Style = 0;
    TWay Way = Typed;
};
using TPieces = QList<TPiece>;

void Fill(TRichEdit &Edit, const TPieces &Pieces)
{
    Edit.SetMaxLength(1 << 20);
    for (const TPiece &p : Pieces) {
        const TFontStyles style = TFontStyles::fromInt(p.Style);
        if (p.Way == Typed) {
            Edit.SelAttributes.SetColor(p.Color);
            Edit.SelAttributes.SetStyle(style);
            Edit.SetSelText(p.Text);
            continue;
        }
        QTextCharFormat f;
        if (p.Way == Automatic) {
            CharFormat::SetStyles(f, style);
        } else {
            // Underline and strike-through named, the colour only when it is one.
            f.setFontUnderline(style.testFlag(fsUnderline));
            if (style.testFlag(fsStrikeOut))
                f.setFontStrikeOut(true);
            if (p.Color != clWindowText)
                CharFormat::SetColor(f, p.Color);
        }
        QTextCursor c = Edit.textCursor();
        c.insertText(CodePage1251::Decode(p.Text), f);
        Edit.setTextCursor(c);
    }
}

// Texts of every kind of character the encoder treats apart, in every LED
// colour, colours that are none, every style set, and the three ways.
TPieces Generated(quint32 seed)
{
    QRandomGenerator random(seed);
    static const QByteArray Texts[] = {
        "A", "AB", "\xE6\xFF", "\xB6", "\xB6" "5", "\xB6" "0", "7", "\t", "\r\n", "\r\n\r\n", " ", "\x01", "\x1F",
        "x\ty", "\xB6\r\n3", "\xB6\t", "\xB6\xB6" "1", "\xA8\xB8", "~", "\xB6" "9Z",
    };
    static const TColor Colors[] = {clRed, clLime, clYellow, clBlack, clWindowText, clSilver, 0x0000FE, 0x00FF01};
    // Characters the encoder drops; every fifth text has no others.
    static const QByteArray Dropped[] = {"\t", "\r\n", "\x01", "\x1F"};
    const bool droppedOnly = seed % 5 == 0;
    TPieces pieces;
    const int count = random.bounded(0, 24);
    for (int i = 0; i < count; ++i) {
        TPiece p;
        p.Text = droppedOnly ? Dropped[random.bounded(int(std::size(Dropped)))]
                             : Texts[random.bounded(int(std::size(Texts)))];
        p.Color = Colors[random.bounded(int(std::size(Colors)))];
        // The four modes more often than the other style sets.
        static const int Modes[] = {0, fsUnderline, fsUnderline | fsStrikeOut, fsStrikeOut};
        p.Style = random.bounded(3) == 0 ? random.bounded(16) : Modes[random.bounded(4)];
        const int way = random.bounded(8);
        p.Way = way == 0 ? Automatic : way == 1 ? Bare : Typed;
        if (p.Way == Automatic)
            p.Color = clWindowText;
        pieces.append(p);
    }
    return pieces;
}

} // namespace

Q_DECLARE_METATYPE(TPieces)

class TestEncoderRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedTexts_data();
    void typedTexts();
    void generatedTexts_data();
    void generatedTexts();
    void corpora_data();
    void corpora();
};

void TestEncoderRuns::typedTexts_data()
{
    QTest::addColumn<TPieces>("pieces");
    QTest::addColumn<QByteArray>("board"); // what both readings give, or empty with an error
    QTest::addColumn<int>("errorAt");      // -1: no error

    const int flash = fsUnderline;
    const int up = fsUnderline | fsStrikeOut;
    const int down = fsStrikeOut;
    QTest::newRow("empty field") << TPieces{} << QByteArray("\x10\x01") << -1;
    QTest::newRow("only line breaks, the second green")
        << TPieces{{"\r\n"}, {"\r\n", clLime}} << QByteArray("\x10\x01") << -1;
    QTest::newRow("green line break before an empty line")
        << TPieces{{"\r\n", clLime}, {"\r\n"}} << QByteArray("\x10\x02") << -1;
    QTest::newRow("line break, then a green tab: nothing kept")
        << TPieces{{"\r\n"}, {"\t", clLime}} << QByteArray("\x10\x02") << -1;
    QTest::newRow("tab first in yellow, then nothing kept") << TPieces{{"\t", clYellow}} << QByteArray("\x10\x03") << -1;
    QTest::newRow("tab in yellow before a green letter")
        << TPieces{{"\t", clYellow}, {"A", clLime}} << QByteArray("\x10\x02" "A") << -1;
    QTest::newRow("every mode in turn")
        << TPieces{{"a", clRed, 0}, {"b", clLime, flash}, {"c", clYellow, up}, {"d", clRed, down}}
        << QByteArray("\x10\x01" "a\x10\x06" "b\x10\x0B" "c\x10\x0D" "d") << -1;
    QTest::newRow("bold and italic mixes switch to nothing")
        << TPieces{{"a"}, {"b", clRed, fsBold}, {"c", clRed, fsItalic | fsUnderline}, {"d"}}
        << QByteArray("\x10\x01" "abc\x10\x01" "d") << -1;
    QTest::newRow("non-LED colours switch to nothing")
        << TPieces{{"a", clSilver}, {"b", 0x0000FE}, {"c", clLime}} << QByteArray("ab\x10\x02" "c") << -1;
    QTest::newRow("automatic colour first")
        << TPieces{{"a", clWindowText, 0, Automatic}, {"b"}} << QByteArray("a\x10\x01" "b") << -1;
    QTest::newRow("bare format: red named, flash")
        << TPieces{{"a", clRed, flash, Bare}} << QByteArray("\x10\x05" "a") << -1;
    QTest::newRow("pause digit in another colour changes nothing")
        << TPieces{{"a\xB6"}, {"4", clYellow}, {"b"}} << QByteArray("\x10\x01" "a\x11\x04" "b") << -1;
    QTest::newRow("marker across a line break")
        << TPieces{{"a\xB6\r\n" "2"}} << QByteArray("\x10\x01" "a\x11\x02") << -1;
    QTest::newRow("error: marker before a tab and a letter")
        << TPieces{{"ab\xB6\tc"}} << QByteArray() << 2;
    QTest::newRow("error: marker last, after a line break")
        << TPieces{{"a\r\n\xB6"}} << QByteArray() << 2;
    QTest::newRow("error: marker last, then an empty line")
        << TPieces{{"a\xB6\r\n"}} << QByteArray() << 1;
}

void TestEncoderRuns::typedTexts()
{
    QFETCH(TPieces, pieces);
    QFETCH(QByteArray, board);
    QFETCH(int, errorAt);
    TRichEdit edit;
    Fill(edit, pieces);
    const TRead expected = ThroughCaret(edit);
    QCOMPARE(expected.Board.toHex(' '), board.toHex(' '));
    QCOMPARE(expected.ErrorAt, errorAt);
    QCOMPARE(expected.Error.isEmpty(), errorAt < 0);
    CompareReads(FromRuns(*edit.document()), expected);
    CompareReads(InField(edit), expected);
}

void TestEncoderRuns::generatedTexts_data()
{
    QTest::addColumn<TPieces>("pieces");
    for (quint32 seed = 1; seed <= 400; ++seed)
        QTest::addRow("seed %u", seed) << Generated(seed);
}

void TestEncoderRuns::generatedTexts()
{
    QFETCH(TPieces, pieces);
    TRichEdit edit;
    Fill(edit, pieces);
    const TRead runs = FromRuns(*edit.document());
    const TRead field = InField(edit);
    const TRead expected = ThroughCaret(edit);
    CompareReads(runs, expected);
    CompareReads(field, expected);
}

void TestEncoderRuns::corpora_data()
{
    QTest::addColumn<QString>("file");
    const QDir source(qEnvironmentVariable("LUMO_SOURCE_DIR"));
    int found = 0;
    for (const char *corpus : {"fuzz/corpus", "fuzz/corpus-whole-path", "tests/platform/data"}) {
        const QDir dir(source.filePath(QLatin1String(corpus)));
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
            QTest::newRow(qPrintable(QLatin1String(corpus) + u'/' + name)) << dir.filePath(name);
            ++found;
        }
    }
    QVERIFY2(found >= 1000, qPrintable(source.path()));
}

void TestEncoderRuns::corpora()
{
    QFETCH(QString, file);
    TRichEdit edit;
    edit.Lines.LoadFromFile(file);
    const TRead runs = FromRuns(*edit.document());
    const TRead field = InField(edit);
    const TRead expected = ThroughCaret(edit);
    CompareReads(runs, expected);
    CompareReads(field, expected);
}

QTEST_MAIN(TestEncoderRuns)
#include "tst_EncoderRuns.moc"
