// Pasting and dropping into the field: TRichEdit::insertFromMimeData.
#include "platform/controls/RichEdit.h"

#include <QAbstractUndoItem>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <vector>

namespace {

// Closes a paste's undo step. QTextDocument joins typing that follows an
// insertion onto that insertion's step, so one Ctrl+Z would take back the
// paste together with what was typed after it; a step that ends in an item
// of another kind takes nothing more in.
class TPasteEnd : public QAbstractUndoItem
{
public:
    void undo() override {}
    void redo() override {}
};

// Inserted text with the formatting it brings; a '\n' is a new block.
struct Run
{
    QString text;
    QTextCharFormat format;
    bool hasFormat = false;
};

// The formatting that matters to the field, taken from rich text brought in
// from outside: colour, weight, italic, underline and strike-through.
QTextCharFormat Significant(const QTextCharFormat &from)
{
    QTextCharFormat f;
    if (from.hasProperty(QTextFormat::ForegroundBrush) && from.foreground().style() != Qt::NoBrush)
        f.setForeground(QBrush(from.foreground().color()));
    if (from.hasProperty(QTextFormat::FontWeight))
        f.setFontWeight(from.fontWeight());
    if (from.hasProperty(QTextFormat::FontItalic))
        f.setFontItalic(from.fontItalic());
    if (from.hasProperty(QTextFormat::TextUnderlineStyle) || from.hasProperty(QTextFormat::FontUnderline))
        f.setFontUnderline(from.underlineStyle() != QTextCharFormat::NoUnderline || from.fontUnderline());
    if (from.hasProperty(QTextFormat::FontStrikeOut))
        f.setFontStrikeOut(from.fontStrikeOut());
    return f;
}

// The runs of a rich-text fragment, tables and frames flattened into lines.
std::vector<Run> RunsOf(const QTextDocumentFragment &fragment)
{
    QTextDocument doc;
    QTextCursor(&doc).insertFragment(fragment);
    std::vector<Run> runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin())
            runs.push_back({QStringLiteral("\n"), {}, false});
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment piece = it.fragment();
            if (piece.isValid())
                runs.push_back({piece.text(), Significant(piece.charFormat()), true});
        }
    }
    return runs;
}

} // namespace

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    LeaveWalk();
    std::vector<Run> runs;
    const QString qtRich = QStringLiteral("application/x-qrichtext");
    if (acceptRichText() && source->hasFormat(qtRich))
        runs = RunsOf(QTextDocumentFragment::fromHtml(
            QStringLiteral("<meta name=\"qrichtext\" content=\"1\" />") + QString::fromUtf8(source->data(qtRich)),
            document()));
    else if (acceptRichText() && source->hasHtml())
        runs = RunsOf(QTextDocumentFragment::fromHtml(source->html(), document()));
    else if (source->hasText())
        runs.push_back({source->text(), {}, false});

    int room = qMax(0, Room());
    QTextCursor c = textCursor();
    Batch([&] {
        c.beginEditBlock();
        bool changed = c.hasSelection();
        c.removeSelectedText();
        const QTextCharFormat typing = c.charFormat();
        for (const Run &run : runs) {
            QString s = Normalize(run.text);
            s.truncate(room);
            room -= int(s.size());
            QTextCharFormat f = typing;
            if (run.hasFormat)
                f.merge(run.format);
            c.insertText(s, f);
            changed = changed || !s.isEmpty();
            if (room == 0)
                break;
        }
        // A paste that changed nothing leaves no step to undo.
        if (changed)
            document()->appendUndoItem(new TPasteEnd);
        c.endEditBlock();
        setTextCursor(c);
    });
    ensureCursorVisible();
}
