/*
 * Answers assistive technology's queries about the rich-text field and carries out its selection
 * and editing requests. No state is kept here: calls go to the widget that Edit() returns and read
 * its cursor, document or layout at that moment. Offsets are QTextDocument positions, so a
 * paragraph break counts as one character, and a range excludes its end. Qt reaches the text and
 * editing calls through interface_cast. Edits go through TRichEdit::ReplaceText, and only while
 * the field is not read-only.
 */
#include "platform/controls/RichEditAccessible.h"

#include "platform/controls/RichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

TRichEditAccessible::TRichEditAccessible(TRichEdit *edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}

TRichEdit *TRichEditAccessible::Edit() const
{
    // The downcast holds because the constructor accepts nothing but a TRichEdit.
    return static_cast<TRichEdit *>(widget());
}

QAccessible::State TRichEditAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !Edit()->isReadOnly();
    state.readOnly = Edit()->isReadOnly();
    state.selectableText = true;
    state.multiLine = true;
    return state;
}

QString TRichEditAccessible::text(QAccessible::Text t) const
{
    // The value is the whole content as plain text; name, description and the rest come from the
    // base class.
    if (t == QAccessible::Value)
        return Edit()->toPlainText();
    return QAccessibleWidget::text(t);
}

void TRichEditAccessible::setText(QAccessible::Text t, const QString &text)
{
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    // Setting the value replaces the range from 0 to the full length; on a read-only field the
    // request is dropped silently.
    if (!Edit()->isReadOnly())
        Edit()->ReplaceText(0, Edit()->TextLength(), text);
}

void *TRichEditAccessible::interface_cast(QAccessible::InterfaceType t)
{
    // The casts matter because the result is a void pointer: each interface is a separate base at
    // its own address, so returning plain "this" would make the caller use the wrong base.
    if (t == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (t == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

void TRichEditAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // Both outputs are already zero, so an index other than 0, or a caret without a selection,
    // reports the empty range 0 to 0.
    const QTextCursor c = Edit()->textCursor();
    if (selectionIndex == 0 && c.hasSelection()) {
        *startOffset = c.selectionStart();
        *endOffset = c.selectionEnd();
    }
}

int TRichEditAccessible::selectionCount() const
{
    return Edit()->textCursor().hasSelection() ? 1 : 0;
}

void TRichEditAccessible::addSelection(int startOffset, int endOffset)
{
    // The field holds a single selection, so adding one replaces whatever was selected.
    setSelection(0, startOffset, endOffset);
}

void TRichEditAccessible::removeSelection(int selectionIndex)
{
    if (selectionIndex != 0)
        return;
    QTextCursor c = Edit()->textCursor();
    // Drops the anchor and leaves the caret where it was. textCursor() returns a copy, so the
    // change takes effect only once it is set back.
    c.clearSelection();
    Edit()->setTextCursor(c);
}

void TRichEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    const int length = Edit()->TextLength();
    QTextCursor c = Edit()->textCursor();
    // QTextCursor refuses a position outside the document, hence the clamping: with length 10, a
    // request for 3 to 50 selects 3 to 10. The anchor goes to the start offset and the caret to
    // the end offset.
    c.setPosition(qBound(0, startOffset, length));
    c.setPosition(qBound(0, endOffset, length), QTextCursor::KeepAnchor);
    Edit()->setTextCursor(c);
}

int TRichEditAccessible::cursorPosition() const
{
    return Edit()->textCursor().position();
}

void TRichEditAccessible::setCursorPosition(int position)
{
    Edit()->SetSelStart(position);
}

QString TRichEditAccessible::text(int startOffset, int endOffset) const
{
    const int length = Edit()->TextLength();
    // A separate cursor on the document, so reading leaves the user's caret and selection alone.
    QTextCursor c(Edit()->document());
    c.setPosition(qBound(0, startOffset, length));
    c.setPosition(qBound(0, endOffset, length), QTextCursor::KeepAnchor);
    QString s = c.selectedText();
    // selectedText() marks a paragraph break with U+2029. Swapping it one for one keeps offsets
    // valid: in "ab", break, "cd", the range 1 to 4 gives "b\nc".
    s.replace(QChar::ParagraphSeparator, u'\n');
    return s;
}

int TRichEditAccessible::characterCount() const
{
    return Edit()->TextLength();
}

QRect TRichEditAccessible::characterRect(int offset) const
{
    // The offset equal to the length is a caret place with no character, so it gets an empty
    // rectangle.
    if (offset < 0 || offset >= characterCount())
        return {};
    QTextCursor c(Edit()->document());
    c.setPosition(offset);
    const QRect at = Edit()->cursorRect(c);
    // charFormat() describes the character before the cursor, so the cursor must step past this
    // one to get its font. The left edge was measured before the step.
    c.setPosition(offset + 1, QTextCursor::KeepAnchor);
    const QFontMetrics metrics(c.charFormat().font());
    const QChar ch = Edit()->document()->characterAt(offset);
    const int width = ch == QChar::ParagraphSeparator ? 0 : metrics.horizontalAdvance(ch);
    const QRect r(at.left(), at.top(), width, at.height());
    // cursorRect() is relative to the viewport, while accessibility works in screen coordinates.
    return QRect(Edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int TRichEditAccessible::offsetAtPoint(const QPoint &point) const
{
    // In the document's coordinates: the viewport scrolled by the bars.
    const QPoint p = Edit()->viewport()->mapFromGlobal(point)
                     + QPoint(Edit()->horizontalScrollBar()->value(), Edit()->verticalScrollBar()->value());
    // An exact hit gives -1 when the point is not on text.
    return Edit()->document()->documentLayout()->hitTest(p, Qt::ExactHit);
}

void TRichEditAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    // Only the start is brought into view, and only horizontally.
    Q_UNUSED(endIndex);
    QTextCursor c(Edit()->document());
    c.setPosition(qBound(0, startIndex, characterCount()));
    const QRect r = Edit()->cursorRect(c);
    QScrollBar *bar = Edit()->horizontalScrollBar();
    // The left edge is relative to the viewport, so adding it to the bar's value puts the start at
    // the left border: with the bar at 200 and the start at -50, the bar goes to 150.
    if (r.left() < 0 || r.right() > Edit()->viewport()->width())
        bar->setValue(bar->value() + r.left());
}

QString TRichEditAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = offset;
    const int count = characterCount();
    if (offset < 0 || offset >= count)
        return {};
    // The run of characters with the same format around the offset.
    const QTextBlock block = Edit()->document()->findBlock(offset);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // The fragment holding the offset sets the reported range: one at position 5 with length 4
        // gives 5 to 9.
        if (!f.contains(offset))
            continue;
        *startOffset = f.position();
        *endOffset = f.position() + f.length();
        const QTextCharFormat format = f.charFormat();
        const QFont font = format.font();
        QStringList parts;
        parts << QStringLiteral("font-family:\"%1\"").arg(font.family())
              << QStringLiteral("font-size:%1pt").arg(qRound(font.pointSizeF()));
        if (font.bold())
            parts << QStringLiteral("font-weight:bold");
        if (font.italic())
            parts << QStringLiteral("font-style:italic");
        if (format.fontUnderline())
            parts << QStringLiteral("text-underline-style:solid") << QStringLiteral("text-underline-type:single");
        if (format.fontStrikeOut())
            parts << QStringLiteral("text-line-through-type:single");
        const QColor color = format.foreground().color();
        parts << QStringLiteral("color:rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
        return parts.join(u';') + u';';
    }
    *endOffset = offset + 1;
    // No fragment covers a paragraph break, so it is reported as a run of one character without
    // attributes, which lets a caller stepping from run to run move on.
    return {};
}

void TRichEditAccessible::deleteText(int startOffset, int endOffset)
{
    if (!Edit()->isReadOnly())
        Edit()->ReplaceText(startOffset, endOffset, QString());
}

void TRichEditAccessible::insertText(int offset, const QString &text)
{
    // An insertion is a replacement of the empty range at the offset.
    if (!Edit()->isReadOnly())
        Edit()->ReplaceText(offset, offset, text);
}

void TRichEditAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    if (!Edit()->isReadOnly())
        Edit()->ReplaceText(startOffset, endOffset, text);
}
