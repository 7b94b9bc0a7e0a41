// What the user puts into the field, under one rule: whatever comes in (a
// key, an input method's text, a paste or a drop) is cut to one line of code
// page 1251 characters that fits the room left. Also the form's shortcuts,
// which come before the field's keys.
#include "platform/controls/RichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QAction>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <vector>

// Typing and moving the caret with keys: TRichEdit::keyPressEvent.
void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    // One line only: Enter inserts nothing, with any modifier.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    if (MoveByLine(event))
        return;
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint() && !isReadOnly()) {
        QString s = Normalize(typed);
        s.truncate(qMax(0, Room()));
        if (s.isEmpty()) {
            event->accept();
            return;
        }
        if (s != typed) {
            QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                           event->nativeVirtualKey(), event->nativeModifiers(), s,
                           event->isAutoRepeat(), ushort(event->count()));
            QTextEdit::keyPressEvent(&copy);
            event->setAccepted(copy.isAccepted());
            return;
        }
    }
    QTextEdit::keyPressEvent(event);
}

// A line is laid out in slices side by side (TLineLayout), which Qt's moves
// by visual line would take for lines of their own: Home and End go to the
// ends of the whole line, and Up, Down, Page Up and Page Down to the line
// before or after it, at the same x.
bool TRichEdit::MoveByLine(QKeyEvent *event)
{
    struct TMove {
        QKeySequence::StandardKey Key;
        QTextCursor::MoveOperation Operation;
        int Lines;
        QTextCursor::MoveMode Mode;
    };
    static const TMove Moves[] = {
        {QKeySequence::MoveToStartOfLine, QTextCursor::StartOfBlock, 0, QTextCursor::MoveAnchor},
        {QKeySequence::MoveToEndOfLine, QTextCursor::EndOfBlock, 0, QTextCursor::MoveAnchor},
        {QKeySequence::SelectStartOfLine, QTextCursor::StartOfBlock, 0, QTextCursor::KeepAnchor},
        {QKeySequence::SelectEndOfLine, QTextCursor::EndOfBlock, 0, QTextCursor::KeepAnchor},
        {QKeySequence::MoveToPreviousLine, QTextCursor::NoMove, -1, QTextCursor::MoveAnchor},
        {QKeySequence::MoveToNextLine, QTextCursor::NoMove, 1, QTextCursor::MoveAnchor},
        {QKeySequence::SelectPreviousLine, QTextCursor::NoMove, -1, QTextCursor::KeepAnchor},
        {QKeySequence::SelectNextLine, QTextCursor::NoMove, 1, QTextCursor::KeepAnchor},
        {QKeySequence::MoveToPreviousPage, QTextCursor::NoMove, -1, QTextCursor::MoveAnchor},
        {QKeySequence::MoveToNextPage, QTextCursor::NoMove, 1, QTextCursor::MoveAnchor},
        {QKeySequence::SelectPreviousPage, QTextCursor::NoMove, -1, QTextCursor::KeepAnchor},
        {QKeySequence::SelectNextPage, QTextCursor::NoMove, 1, QTextCursor::KeepAnchor},
    };
    for (const TMove &move : Moves) {
        if (!event->matches(move.Key))
            continue;
        QTextCursor c = textCursor();
        if (move.Lines == 0) {
            c.movePosition(move.Operation, move.Mode);
        } else {
            const QTextBlock target = move.Lines < 0 ? c.block().previous() : c.block().next();
            if (target.isValid()) {
                const QRectF row = document()->documentLayout()->blockBoundingRect(target);
                const qreal x = cursorRect(c).center().x() + horizontalScrollBar()->value();
                const int hit = document()->documentLayout()->hitTest(QPointF(x, row.center().y()), Qt::FuzzyHit);
                c.setPosition(hit >= 0 ? hit : target.position(), move.Mode);
            }
        }
        setTextCursor(c); // also scrolls the caret into view
        event->accept();
        return true;
    }
    return false;
}

// Text committed by an input method: TRichEdit::inputMethodEvent.
void TRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        QString s = Normalize(commit);
        s.remove(u'\n');
        s.truncate(qMax(0, Room()));
        if (s != commit) {
            QInputMethodEvent copy(event->preeditString(), event->attributes());
            copy.setCommitString(s, event->replacementStart(), event->replacementLength());
            QTextEdit::inputMethodEvent(&copy);
            event->setAccepted(copy.isAccepted());
            return;
        }
    }
    QTextEdit::inputMethodEvent(event);
}

// The form's shortcuts that come before the field's own keys.
void TRichEdit::SetFormShortcuts(const QList<QAction *> &Actions)
{
    FFormShortcuts.clear();
    for (QAction *a : Actions)
        FFormShortcuts.append(a);
}

bool TRichEdit::FormShortcut(const QKeySequence &pressed) const
{
    for (const QPointer<QAction> &a : FFormShortcuts)
        if (a && a->isEnabled() && a->shortcuts().contains(pressed))
            return true;
    return false;
}

bool TRichEdit::event(QEvent *event)
{
    // Ignoring the override hands the key to the window's shortcut; accepting
    // it, as QTextEdit does for its own keys, keeps the key in the field.
    if (event->type() == QEvent::ShortcutOverride
        && FormShortcut(QKeySequence(static_cast<QKeyEvent *>(event)->keyCombination()))) {
        event->ignore();
        return true;
    }
    return QTextEdit::event(event);
}

// Pasting and dropping into the field: TRichEdit::insertFromMimeData.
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
