// A document's text in runs of one colour and style set, read without any
// widget (this test has no application of widgets): each character with what
// the field's caret reports right after it, line breaks as CR LF.
#include "text/codepages/CodePage1251.h"
#include "text/rtf/CharFormat.h"
#include "text/rtf/TextRuns.h"
#include "tests/text/ShowRuns.h"

#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A piece of a document: "\n" is a line break in that format.
struct TPiece
{
    // An empty Text inserts nothing, yet as the first piece it still gives the first line its
    // format.
    QString Text;
    TColor Color = clRed; // clWindowText: no colour of its own
    int Style = 0;
    int Points = 15;
};
using TPieces = QList<TPiece>;
using TRuns = QList<TTextRun>;

QTextCharFormat FormatOf(const TPiece &p)
{
    QTextCharFormat f;
    f.setFontPointSize(p.Points);
    CharFormat::SetStyles(f, TFontStyles::fromInt(p.Style));
    // clWindowText leaves the colour unset instead of setting that value, which is how text
    // without its own colour is made.
    if (p.Color != clWindowText)
        CharFormat::SetColor(f, p.Color);
    return f;
}

// The first piece also gives the first line its format.
void Build(QTextDocument &Document, const TPieces &Pieces)
{
    // A new document already has one empty line, so the cursor can set that line's format before
    // anything is inserted; a document with no text has only this format to report.
    QTextCursor c(&Document);
    if (!Pieces.isEmpty())
        c.setBlockCharFormat(FormatOf(Pieces.first()));
    for (const TPiece &p : Pieces) {
        // The break's format becomes that of the new line itself. It shows only while that line
        // stays empty; text put there brings its own.
        if (p.Text == u"\n")
            c.insertBlock(QTextBlockFormat(), FormatOf(p));
        else if (!p.Text.isEmpty())
            c.insertText(p.Text, FormatOf(p));
    }
}

TTextRun R(const QByteArray &text, TColor color, int style = 0)
{
    return {text, color, TFontStyles::fromInt(style)};
}


} // namespace

Q_DECLARE_METATYPE(TPieces)
Q_DECLARE_METATYPE(TRuns)

class TestTextRuns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runs_data()
    {
        QTest::addColumn<TPieces>("pieces");
        QTest::addColumn<TRuns>("runs");
        QTest::addColumn<int>("lines");
        const int flash = fsUnderline;
        const QString br = QStringLiteral("\n");

        // No text still gives one run, empty but with the line's colour and style, and a count of
        // 0.
        QTest::newRow("empty, the first line green") << TPieces{{QString(), clLime, flash}}
                                                     << TRuns{R("", clLime, flash)} << 0;
        // The last line gets a CR LF too, although the document has no break after it, and it
        // joins the last run.
        QTest::newRow("one line, two colours") << TPieces{{"ab"}, {"c", clLime}}
                                               << TRuns{R("ab", clRed), R("c\r\n", clLime)} << 1;
        QTest::newRow("a break takes the first character after it")
            << TPieces{{"a"}, {br, clYellow}, {"b", clLime}} << TRuns{R("a", clRed), R("\r\nb\r\n", clLime)} << 2;
        // The yellow break opens an empty line and keeps its colour; the lime one is followed by
        // the red b and becomes red.
        QTest::newRow("a break before an empty line takes its own")
            << TPieces{{"a"}, {br, clYellow}, {br, clLime}, {"b"}}
            << TRuns{R("a", clRed), R("\r\n", clYellow), R("\r\nb\r\n", clRed)} << 3;
        // The lime break ends the line of a; the empty line behind it adds neither a CR LF nor to
        // the count.
        QTest::newRow("a last empty line is not counted")
            << TPieces{{"a"}, {br, clLime}} << TRuns{R("a", clRed), R("\r\n", clLime)} << 1;
        QTest::newRow("only line breaks")
            << TPieces{{br}, {br, clLime}} << TRuns{R("\r\n", clRed), R("\r\n", clLime)} << 2;
        QTest::newRow("sizes differ, attributes join")
            << TPieces{{"a", clRed, 0, 10}, {"b", clRed, 0, 20}} << TRuns{R("ab\r\n", clRed)} << 1;
        QTest::newRow("styles differ") << TPieces{{"a", clRed, fsBold}, {"b", clRed, fsBold | fsItalic}}
                                       << TRuns{R("a", clRed, fsBold), R("b\r\n", clRed, fsBold | fsItalic)} << 1;
        QTest::newRow("automatic colour") << TPieces{{"a", clWindowText}, {"b"}}
                                          << TRuns{R("a", clWindowText), R("b\r\n", clRed)} << 1;
        // Ω has no place in the code page and becomes "?", € is 0x88 and Ж is 0xC6.
        QTest::newRow("what code page 1251 cannot hold")
            << TPieces{{QStringLiteral("\u03A9\u20AC\u0416")}} << TRuns{R("?\x88\xC6\r\n", clRed)} << 1;
        QTest::newRow("tabs and controls stay") << TPieces{{QStringLiteral("\t\x01")}}
                                                << TRuns{R("\t\x01\r\n", clRed)} << 1;
    }

    void runs()
    {
        QFETCH(TPieces, pieces);
        QFETCH(TRuns, runs);
        QFETCH(int, lines);
        QTextDocument doc;
        Build(doc, pieces);
        const std::vector<TTextRun> got = TextRuns(doc);
        QCOMPARE(ShowRuns(TRuns(got.cbegin(), got.cend())), ShowRuns(runs));
        QCOMPARE(LineCount(doc), lines);
        // The runs put end to end must equal LinesText byte for byte, so the two ways of reading a
        // document cannot drift apart.
        QByteArray joined;
        for (const TTextRun &r : got)
            joined += r.Text;
        QCOMPARE(LinesText(doc), joined);
    }

    // What the runs hold is what the document's own text gives, line by line.
    void linesTextIsTheDocumentsText()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Бег\n\nстрока\t\n"));
        // The document has four lines, the last one empty, so three CR LF and a count of 3.
        QCOMPARE(LinesText(doc), CodePage1251::Encode(QStringLiteral("Бег\r\n\r\nстрока\t\r\n")));
        QCOMPARE(LineCount(doc), 3);
    }
};

QTEST_GUILESS_MAIN(TestTextRuns)
#include "tst_TextRuns.moc"
