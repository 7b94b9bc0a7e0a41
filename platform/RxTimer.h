#pragma once

#include "platform/Alarm.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A timer whose ticks are timed on a worker thread of its own and run on the
// thread that owns the timer (the user-interface thread).
//
// Each tick is due Interval milliseconds after the previous tick was due, so
// the average period is the interval however long the handler takes. The
// worker hands no tick over while one is out, so ticks never overlap; a tick
// that comes more than a whole interval late starts the schedule again from
// its arrival, instead of being followed by a burst of ticks that catch up.
// A tick that reaches the owning thread after the timer was disabled (or
// restarted) is dropped; every change of the settings times the interval
// afresh. Like a message-loop timer, an interval of 0 never fires.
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

    // A suspended timer keeps Enabled and Interval but times no ticks, so
    // that a caller who keeps its own clock can run the handler instead.
    bool Suspended() const { return FSuspended; }
    void SetSuspended(bool value);

    // A tick has been handed to the owning thread and has not yet run or
    // been dropped there.
    bool TickQueued() const;

private:
    using Clock = std::chrono::steady_clock;

    void Update();
    void Run();
    void Deliver(std::uint64_t session, Clock::time_point deadline);
    // The tick of session, due at due, is over: the next is due an interval
    // later, unless the settings changed meanwhile.
    void ReleaseWorker(std::uint64_t session, Clock::time_point due);
    // Under FMutex: the worker is woken for the tick due at FDeadline.
    void ScheduleLocked();

    bool FEnabled = false;
    int FInterval = 1000;
    bool FSuspended = false;
    TNotifyEvent FOnTimer;

    // Shared with the worker, under FMutex.
    mutable std::mutex FMutex;
    bool FRunning = false;
    bool FQuit = false;
    bool FTickDone = true;
    // Of the next tick: the interval after the last tick was due, or after
    // the last change of the settings.
    Clock::time_point FDeadline;
    std::uint64_t FSession = 0;

    // Wakes the worker when the next tick is to be handed over; setting it
    // from this thread does not wake the worker.
    TAlarm FAlarm;
    std::thread FWorker;
};
