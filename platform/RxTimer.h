#pragma once

#include <QObject>

#include <functional>
#include <memory>

// The board's step timer, with the handler that the board's design gives a
// timer (it takes the sending timer).
//
// Each tick is due Interval milliseconds after the previous tick was due, so
// the average period is the interval however long the handler takes. Ticks
// run on the thread that owns the timer (the user-interface thread), so they
// never overlap, not even when a handler runs an event loop of its own; a
// tick that comes more than a whole interval late starts the schedule again
// from its arrival, instead of being followed by a burst of ticks that catch
// up. No tick runs before it is due, however coarse the system's timers: one
// that wakes early waits out the rest. A disabled timer delivers nothing,
// and every change of the settings times the interval afresh. Like a
// message-loop timer, an interval of 0 never fires.
//
// The schedule is kept here, on a clock (TClock) that tells the time and
// wakes the timer: the steady clock with Qt's precise timer, unless a test
// gives one that it drives itself.
class TRxTimer : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TRxTimer)

public:
    using TNotifyEvent = std::function<void(QObject *Sender)>;

    // Where the timer reads the time, in nanoseconds that never go back, and
    // how it is woken: WakeAt has Ring called once from the owning thread's
    // event loop, never from within WakeAt, at Due or later (a coarse alarm
    // may ring a little early; the timer then asks again). A new WakeAt
    // replaces the one before; Cancel takes it back.
    class TClock
    {
    public:
        virtual ~TClock() = default;
        virtual qint64 Now() const = 0;
        virtual void WakeAt(qint64 Due, std::function<void()> Ring) = 0;
        virtual void Cancel() = 0;
    };

    // On std::chrono::steady_clock.
    explicit TRxTimer(QObject *AOwner = nullptr);
    // On Clock, which must outlive the timer.
    TRxTimer(TClock &Clock, QObject *AOwner = nullptr);
    ~TRxTimer() override;

    // When the tick after one that was due at Due and came at Now is due:
    // an interval after Due, or an interval after Now when the tick came
    // more than a whole interval late.
    static qint64 NextDue(qint64 Due, qint64 Now, qint64 Interval);

    bool Enabled() const { return FEnabled; }
    // Enabling an enabled timer changes nothing.
    void SetEnabled(bool value);

    int Interval() const { return FInterval; }
    // A different interval restarts a running timer; the same one changes nothing.
    void SetInterval(int milliseconds);

    const TNotifyEvent &OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent handler);

    // A tick is due and waits for the owning thread, which is busy elsewhere.
    bool TickQueued() const;

private:
    bool Running() const { return FEnabled && FInterval > 0; }
    void Update();
    void Arm();
    void Ring();

    std::unique_ptr<TClock> FOwnClock;
    TClock &FClock;
    bool FEnabled = false;
    int FInterval = 1000;
    // When the next tick is due, while running; whether its handler runs.
    qint64 FDue = 0;
    bool FTicking = false;
    TNotifyEvent FOnTimer;
};
