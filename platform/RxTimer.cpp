#include "platform/RxTimer.h"

#include <QMetaObject>
#include <QPointer>

#include <chrono>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

// How much earlier than its deadline a tick is handed over: about what the
// two wake-ups take on an idle machine.
constexpr std::chrono::microseconds HandOverLead(200);

} // namespace

TRxTimer::TRxTimer(QObject *AOwner) : QObject(AOwner)
{
#ifdef __linux__
    // The owning thread sleeps out the last moments before each tick; the
    // default slack of 50 us would add to every period.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

TRxTimer::~TRxTimer()
{
    {
        std::lock_guard lock(FMutex);
        FQuit = true;
        FRunning = false;
    }
    // The worker waits for nothing but the alarm, never for this thread, so
    // joining cannot hang even while a tick is still queued; the queued tick
    // goes with the object.
    FAlarm.Set(Clock::time_point());
    if (FWorker.joinable())
        FWorker.join();
}

void TRxTimer::SetEnabled(bool value)
{
    if (value == FEnabled)
        return;
    FEnabled = value;
    Update();
}

void TRxTimer::SetInterval(int milliseconds)
{
    if (milliseconds == FInterval)
        return;
    FInterval = milliseconds;
    Update();
}

void TRxTimer::SetOnTimer(TNotifyEvent handler)
{
    FOnTimer = std::move(handler);
}

void TRxTimer::SetSuspended(bool value)
{
    if (value == FSuspended)
        return;
    FSuspended = value;
    Update();
}

bool TRxTimer::TickQueued() const
{
    std::lock_guard lock(FMutex);
    return !FTickDone;
}

// Every change of the settings starts a new session: the interval is timed
// afresh from now and a tick of the old session still on its way is dropped.
void TRxTimer::Update()
{
    const bool running = FEnabled && !FSuspended && FInterval > 0;
    const auto now = Clock::now();
    {
        std::lock_guard lock(FMutex);
        FRunning = running;
        ++FSession;
        FDeadline = now + std::chrono::milliseconds(FInterval);
        // While a tick is out, its end wakes the worker.
        if (FTickDone)
            ScheduleLocked();
    }
    if (running && !FWorker.joinable())
        FWorker = std::thread([this] { Run(); });
}

void TRxTimer::ScheduleLocked()
{
    if (!FRunning) {
        FAlarm.Clear();
        return;
    }
    // Handed over a little early: the tick then waits on the owning thread
    // for the deadline itself, so that neither thread's wake-up delays it.
    FAlarm.Set(FDeadline - HandOverLead);
}

void TRxTimer::Run()
{
#ifdef __linux__
    // The default timer slack of 50 us would add to every period.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    for (;;) {
        FAlarm.Wait();
        std::unique_lock lock(FMutex);
        if (FQuit)
            return;
        // Nothing is due while stopped or while a tick is out (its end sets
        // the alarm again), nor before the hand-over moment.
        if (!FRunning || !FTickDone || Clock::now() < FDeadline - HandOverLead)
            continue;
        const std::uint64_t session = FSession;
        const auto deadline = FDeadline;
        FTickDone = false;
        lock.unlock();
        QMetaObject::invokeMethod(
            this, [this, session, deadline] { Deliver(session, deadline); }, Qt::QueuedConnection);
    }
}

void TRxTimer::Deliver(std::uint64_t session, Clock::time_point deadline)
{
    bool current;
    {
        std::lock_guard lock(FMutex);
        current = FRunning && FSession == session;
    }
    auto due = deadline;
    if (current && FOnTimer) {
        const auto arrival = Clock::now();
        if (arrival - deadline > std::chrono::milliseconds(FInterval)) {
            // More than a whole interval late (a busy machine, a long
            // handler): the schedule starts again from here, so that the
            // ticks missed do not follow in a burst.
            due = arrival;
        } else {
            // At most HandOverLead, slept: the owning thread's timer slack
            // is set small, so the sleep ends on time without spinning.
            std::this_thread::sleep_until(deadline);
        }
        QPointer<TRxTimer> self(this);
        const TNotifyEvent handler = FOnTimer; // the handler may replace it
        try {
            handler(this);
        } catch (...) {
            if (self)
                ReleaseWorker(session, due);
            throw;
        }
        if (!self)
            return; // destroyed by its own handler; the destructor stopped the worker
    }
    ReleaseWorker(session, due);
}

void TRxTimer::ReleaseWorker(std::uint64_t session, Clock::time_point due)
{
    std::lock_guard lock(FMutex);
    FTickDone = true;
    // Timed from when the tick was due, not from the end of its handler, so
    // that the handler's time and the hand-over's delays do not add to the
    // period. A change of the settings meanwhile has set the deadline itself.
    if (FSession == session)
        FDeadline = due + std::chrono::milliseconds(FInterval);
    ScheduleLocked();
}
