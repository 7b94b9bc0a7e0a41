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
// The worker hands a tick over Interval milliseconds after the last handler
// returned, and none while a tick is out: the next interval starts only when
// the handler has returned. So ticks never overlap or pile up, and a slow
// handler stretches the period instead of queueing ticks. A tick that
// reaches the owning thread after the timer was disabled (or restarted) is
// dropped. Like a message-loop timer, an interval of 0 never fires.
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

private:
    using Clock = std::chrono::steady_clock;

    void Update();
    void Run();
    void Deliver(std::uint64_t session, Clock::time_point deadline);
    void ReleaseWorker();
    // Under FMutex: the next tick is due Interval after start.
    void ScheduleLocked(Clock::time_point start);

    bool FEnabled = false;
    int FInterval = 1000;
    bool FSuspended = false;
    TNotifyEvent FOnTimer;

    // Shared with the worker, under FMutex.
    std::mutex FMutex;
    bool FRunning = false;
    bool FQuit = false;
    bool FTickDone = true;
    // Of the next tick: the last change of the settings or the end of the
    // last tick's handler, as seen on the owning thread, plus the interval.
    Clock::time_point FDeadline;
    std::uint64_t FSession = 0;

    // Wakes the worker when the next tick is to be handed over; setting it
    // from this thread does not wake the worker.
    TAlarm FAlarm;
    std::thread FWorker;
};
