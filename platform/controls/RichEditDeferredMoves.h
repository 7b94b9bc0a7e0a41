#pragma once

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

// What QTextCursor::charFormat() gives at a cursor that moves forward through
// the text, as TRichEdit::DeferCaretMoves moves it: found by following the block's
// fragments on from the last look, since QTextCursor searches the whole
// document at every position. The format object is replaced only where the
// fragments' format changes, so a run of equal characters reads one object.
class TCaretFormat
{
public:
    // Forgets what was found: the text may have changed since.
    void Reset();
    const QTextCharFormat &At(const QTextCursor &Cursor)
    {
        const int position = Cursor.position();
        if (position != FPosition) {
            FPosition = position;
            Find(Cursor, position);
        }
        return FFormat;
    }

private:
    void Find(const QTextCursor &Cursor, int Position);
    void Take(const QTextCharFormat &Format, int Index);

    QTextCharFormat FFormat;
    // The cursor position FFormat belongs to; -1: none yet.
    int FPosition = -1;
    // The document's index of FFormat; -1: not taken from a fragment.
    int FIndex = -1;
    // Where the last look ended: its block, fragment and the fragment's position.
    QTextBlock FBlock;
    QTextBlock::iterator FFragment;
    int FFragmentStart = 0;
};
