// TRichEdit::DeferCaretMoves: many caret moves that the widget's text cursor follows once.
#include "platform/controls/RichEdit.h"

void TCaretFormat::Reset()
{
    FPosition = -1;
    FIndex = -1;
    FBlock = QTextBlock();
}

void TCaretFormat::Take(const QTextCharFormat &Format, int Index)
{
    FFormat = Format;
    FIndex = Index;
}

void TCaretFormat::Find(const QTextCursor &Cursor, int Position)
{
    // The character before the cursor, or at the start of a block the one after it.
    const QTextBlock block = Cursor.block();
    const int at = Position == block.position() && block.length() > 1 ? Position : Position - 1;
    if (at < block.position())
        return Take(Cursor.charFormat(), -1);
    if (block != FBlock || at < FFragmentStart) {
        FBlock = block;
        FFragment = block.begin();
        FFragmentStart = block.position();
    }
    // QTextFragment::position() searches the document; the fragments of a
    // block follow each other, so each starts where the one before ended.
    for (; !FFragment.atEnd(); ++FFragment) {
        const QTextFragment fragment = FFragment.fragment();
        const int end = FFragmentStart + fragment.length();
        if (at < end) {
            if (fragment.charFormatIndex() != FIndex)
                Take(fragment.charFormat(), fragment.charFormatIndex());
            return;
        }
        FFragmentStart = end;
    }
    FBlock = QTextBlock();
    Take(Cursor.charFormat(), -1);
}

QTextCursor TRichEdit::Cursor() const
{
    return FDeferring ? FDeferredCursor : textCursor();
}

const QTextCharFormat *TRichEdit::DeferredFormat()
{
    if (!FDeferring || FDeferredCursor.hasSelection())
        return nullptr;
    return &FDeferredCaretFormat.At(FDeferredCursor);
}

void TRichEdit::BeginDeferredMoves()
{
    if (FDeferDepth++ > 0)
        return;
    FDeferredCursor = textCursor();
    FDeferredCaretFormat.Reset();
    FDeferredLength = TextLength();
    // Inside an edit block a cursor does not measure its x position on the
    // laid-out line when it moves; nothing is edited while walking.
    FDeferredCursor.beginEditBlock();
    FDeferring = true;
}

void TRichEdit::EndDeferredMoves()
{
    if (--FDeferDepth > 0)
        return;
    ApplyDeferredMoves();
}

void TRichEdit::ApplyDeferredMoves()
{
    if (!FDeferring)
        return;
    FDeferring = false;
    const QTextCursor c = FDeferredCursor;
    // Closing the edit block announces a change of contents although nothing changed.
    FDeferClosing = true;
    FDeferredCursor.endEditBlock();
    FDeferClosing = false;
    FDeferredCursor = QTextCursor();
    setTextCursor(c); // already reported: CheckSelection finds no move
}
