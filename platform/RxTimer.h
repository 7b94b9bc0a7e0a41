#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// A timer whose ticks are timed on a worker thread of its own and run on the
// thread that owns the timer (the user-interface thread).
//
// The worker sleeps Interval milliseconds, hands the tick over and waits
// until the handler has returned; only then does the next interval start. So
// ticks never overlap or pile up, and a slow handler stretches the period
// instead of queueing ticks. A tick that reaches the owning thread after the
// timer was disabled (or restarted) is dropped. Like a message-loop timer, an
// interval of 0 never fires.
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
    void Update();
    void Run();
    void Deliver(std::uint64_t session, std::chrono::steady_clock::time_point deadline);
    void ReleaseWorker();

    bool FEnabled = false;
    int FInterval = 1000;
    bool FSuspended = false;
    TNotifyEvent FOnTimer;

    // Shared with the worker, under FMutex.
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FRunning = false;
    bool FQuit = false;
    bool FTickDone = true;
    // Where the next interval starts: the last change of the settings or the
    // end of the last tick's handler, as seen on the owning thread.
    std::chrono::steady_clock::time_point FIntervalStart;
    int FWorkerInterval = 0;
    std::uint64_t FSession = 0;

    std::thread FWorker;
};
