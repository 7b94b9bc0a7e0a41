// Text committed by an input method: TRichEdit::inputMethodEvent.
#include "platform/controls/RichEdit.h"

#include <QInputMethodEvent>

void TRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    LeaveWalk();
    const QString commit = event->commitString();
    if (!commit.isEmpty()) {
        QString s = Normalize(commit);
        s.remove(u'\n');
        // Room() is held at zero or above before cutting: with room for 3, "hello" becomes "hel".
        s.truncate(qMax(0, Room()));
        if (s != commit) {
            // The event's commit string is replaced through a copy that keeps the preedit text,
            // attributes and replacement range; its accepted state is then passed back.
            QInputMethodEvent copy(event->preeditString(), event->attributes());
            copy.setCommitString(s, event->replacementStart(), event->replacementLength());
            QTextEdit::inputMethodEvent(&copy);
            event->setAccepted(copy.isAccepted());
            return;
        }
    }
    QTextEdit::inputMethodEvent(event);
}
