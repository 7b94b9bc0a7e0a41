// Typing and moving the caret with keys: TRichEdit::keyPressEvent.
#include "platform/controls/RichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    LeaveWalk();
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
