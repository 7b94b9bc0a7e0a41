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
    FWake.notify_all();
    // The worker waits for nothing but this object's state, never for this
    // thread, so joining cannot hang even while a tick is still queued; the
    // queued tick goes with the object.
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

// Every change of the settings starts a new session: the interval is timed
// afresh and a tick of the old session still on its way is dropped.
void TRxTimer::Update()
{
    const bool running = FEnabled && !FSuspended && FInterval > 0;
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(FMutex);
        FIntervalStart = now;
        FRunning = running;
        FWorkerInterval = FInterval;
        ++FSession;
    }
    if (running && !FWorker.joinable())
        FWorker = std::thread([this] { Run(); });
    FWake.notify_all();
}

void TRxTimer::Run()
{
#ifdef __linux__
    // The default timer slack of 50 us would add to every period.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(FMutex);
    while (!FQuit) {
        if (!FRunning) {
            FWake.wait(lock);
            continue;
        }
        const std::uint64_t session = FSession;
        // Timed from the owning thread's moment, so that the time this
        // thread takes to wake up is not added to the period. The tick is
        // handed over a little early and waits on the owning thread for the
        // deadline itself, so that neither thread's wake-up delays it.
        const auto deadline = FIntervalStart + std::chrono::milliseconds(FWorkerInterval);
        const auto handOver = deadline - HandOverLead;
        while (!FQuit && FSession == session && Clock::now() < handOver)
            FWake.wait_until(lock, handOver);
        if (FQuit || FSession != session)
            continue;

        FTickDone = false;
        lock.unlock();
        QMetaObject::invokeMethod(
            this, [this, session, deadline] { Deliver(session, deadline); }, Qt::QueuedConnection);
        lock.lock();
        FWake.wait(lock, [this] { return FQuit || FTickDone; });
    }
}

void TRxTimer::Deliver(std::uint64_t session, std::chrono::steady_clock::time_point deadline)
{
    bool current;
    {
        std::lock_guard lock(FMutex);
        current = FRunning && FSession == session;
    }
    if (current && FOnTimer) {
        // At most HandOverLead, slept: the owning thread's timer slack is
        // set small, so the sleep ends on time without spinning.
        std::this_thread::sleep_until(deadline);
        QPointer<TRxTimer> self(this);
        const TNotifyEvent handler = FOnTimer; // the handler may replace it
        try {
            handler(this);
        } catch (...) {
            if (self)
                ReleaseWorker();
            throw;
        }
        if (!self)
            return; // destroyed by its own handler; the destructor freed the worker
    }
    ReleaseWorker();
}

void TRxTimer::ReleaseWorker()
{
    const auto end = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(FMutex);
        FTickDone = true;
        FIntervalStart = end;
    }
    FWake.notify_all();
}
