// The form's shortcuts that come before the field's own keys.
#include "platform/controls/RichEdit.h"

#include <QAction>
#include <QKeyEvent>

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
