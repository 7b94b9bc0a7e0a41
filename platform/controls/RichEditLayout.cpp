// When the field lays its text out: not while hidden, once per Rebuild.
#include "platform/controls/RichEdit.h"

#include "platform/controls/LineLayout.h"

// A field nobody sees (the command-line tool's, or one still hidden) needs
// no layout, and a rebuild lays its text out once, at the end.
void TRichEdit::UpdateLayout()
{
    const bool hold = !isVisible() || FLayoutHolds > 0;
    if (hold == FLayoutHeld)
        return;
    FLayoutHeld = hold;
    FLineLayout->SetHeld(hold);
    if (!hold)
        ensureCursorVisible();
}

void TRichEdit::HoldLayout()
{
    ++FLayoutHolds;
    UpdateLayout();
}

void TRichEdit::ReleaseLayout()
{
    --FLayoutHolds;
    UpdateLayout();
}

void TRichEdit::showEvent(QShowEvent *event)
{
    UpdateLayout();
    QTextEdit::showEvent(event);
}

void TRichEdit::hideEvent(QHideEvent *event)
{
    QTextEdit::hideEvent(event);
    UpdateLayout();
}
