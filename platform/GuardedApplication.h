#pragma once

#include <QApplication>

// The Qt application object of the program: an exception that escapes the
// delivery of an event is shown in the error box and the program goes on.
// Handlers are run through Guarded() already; this is the last safety net.
class TGuardedApplication : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TGuardedApplication)

public:
    TGuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
