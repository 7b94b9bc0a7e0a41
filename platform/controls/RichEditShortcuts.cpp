// The window's shortcuts that come before the field's own keys.
#include "platform/controls/RichEdit.h"

#include <QAction>
#include <QKeyEvent>

bool TRichEdit::event(QEvent *event)
{
    // The window's menu shortcuts come before the field's own keys, so that
    // Ctrl+Y, which the field would take for redo, reaches its command.
    if (event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        const auto actions = window()->findChildren<QAction *>();
        for (const QAction *a : actions)
            if (a->isEnabled() && a->shortcuts().contains(pressed)) {
                event->ignore();
                return true;
            }
    }
    return QTextEdit::event(event);
}
