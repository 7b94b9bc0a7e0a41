/*
 * Delivers each event through Qt inside a catch-all; whatever escapes goes to the application's
 * handler, and the event is reported as not handled.
 */
#include "platform/GuardedApplication.h"

#include "platform/Application.h"

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Application().HandleException();
        return false;
    }
}
