#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// The board's step timer: Qt's precise timer, with the handler that the
// board's design gives a timer (it takes the sending timer).
//
// Each tick is due Interval milliseconds after the previous tick was due, so
// the average period is the interval however long the handler takes. Ticks
// run on the thread that owns the timer (the user-interface thread), so they
// never overlap, not even when a handler runs an event loop of its own; a
// tick that comes more than a whole interval late starts the schedule again
// from its arrival, instead of being followed by a burst of ticks that catch
// up. A disabled timer delivers nothing, and every change of the settings
// times the interval afresh. Like a message-loop timer, an interval of 0
// never fires.
class TRxTimer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRxTimer)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    explicit TRxTimer(QObject *AOwner = nullptr);
    ~TRxTimer() override;

    bool Enabled() const { return FEnabled; }
    // Enabling an enabled timer changes nothing.
    void SetEnabled(bool value);

    int Interval() const { return FInterval; }
    // A different interval restarts a running timer; the same one changes nothing.
    void SetInterval(int milliseconds);

    const TNotifyEvent &OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);

    // A tick is due (to the millisecond) and waits for the owning thread,
    // which is busy elsewhere.
    bool TickQueued() const;

private:
    void Update();
    void Tick();

    bool FEnabled = false;
    int FInterval = 1000;
    TNotifyEvent FOnTimer;
    QTimer FTimer{this};
};
