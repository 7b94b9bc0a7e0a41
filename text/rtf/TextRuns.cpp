/*
 * Gives a document's lines in code page 1251, each ended by CR LF, either as one byte string or as
 * runs of equal colour and style. LineCount sets how many blocks both forms take, so their text
 * stays in step.
 */
#include "text/rtf/TextRuns.h"

#include "text/codepages/CodePage1251.h"
#include "text/rtf/CharFormat.h"

#include <QTextBlock>
#include <QTextDocument>

int LineCount(const QTextDocument &Document)
{
    int n = Document.blockCount();
    // A block's length includes its separator, so 1 means empty. "a" followed by an empty block is
    // one line, and an empty document has none.
    if (Document.lastBlock().length() <= 1)
        --n;
    return n;
}

QByteArray LinesText(const QTextDocument &Document)
{
    QByteArray out;
    const int count = LineCount(Document);
    // The count of characters has one separator per block, and the added count makes room for the
    // second byte of CR LF.
    out.reserve(Document.characterCount() + count);
    QTextBlock b = Document.begin();
    for (int i = 0; i < count && b.isValid(); ++i, b = b.next()) {
        out += CodePage1251::Encode(b.text());
        out += "\r\n";
    }
    return out;
}

namespace {

// Collects the runs, decoding each of the document's formats once for as
// long as the same one follows.
class TRunWriter
{
public:
    explicit TRunWriter(std::vector<TTextRun> &Runs) : FRuns(Runs) {}

    void Take(const QTextFragment &Fragment)
    {
        const int index = Fragment.charFormatIndex();
        if (index != FIndex) {
            Take(Fragment.charFormat());
            // Must follow the call above, which resets FIndex to -1.
            FIndex = index;
        }
    }
    void Take(const QTextCharFormat &Format)
    {
        FColor = CharFormat::ColorOf(Format);
        FStyle = CharFormat::StylesOf(Format);
        FIndex = -1;
    }
    // Extends the last run when colour and style match, so neighbouring runs always differ.
    void Append(QByteArrayView Text)
    {
        if (!FRuns.empty() && FRuns.back().Color == FColor && FRuns.back().Style == FStyle)
            FRuns.back().Text += Text;
        else
            FRuns.push_back({Text.toByteArray(), FColor, FStyle});
    }

private:
    std::vector<TTextRun> &FRuns;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    int FIndex = -1;
};

} // namespace

std::vector<TTextRun> TextRuns(const QTextDocument &Document)
{
    std::vector<TTextRun> runs;
    TRunWriter writer(runs);
    const int count = LineCount(Document);
    QTextBlock block = Document.begin();
    for (int i = 0; i < count && block.isValid(); ++i) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            writer.Take(fragment);
            writer.Append(CodePage1251::Encode(fragment.text()));
        }
        // Moves on before the break is written, because the break takes the next block's format.
        // Red "a" above blue "b" gives "a" in red, then CR LF, "b" and CR LF in one blue run.
        block = block.next();
        // A block's own format is that of the break before it.
        if (block.isValid()) {
            if (block.length() > 1)
                writer.Take(block.begin().fragment());
            else
                writer.Take(block.charFormat());
        }
        writer.Append("\r\n");
    }
    // A document without lines still gives one run with empty text, which carries its format.
    if (runs.empty()) {
        writer.Take(Document.begin().charFormat());
        writer.Append({});
    }
    return runs;
}
