/*
 * Lets a thread sleep until a moment that can be moved or withdrawn while it waits. A Linux
 * timerfd does this, or a mutex and condition variable where no timerfd was asked for or made.
 * Either way a finished Wait uses up the arming, so the next one blocks until a new Set.
 */
#include "platform/Alarm.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

TAlarm::TAlarm(TKind Kind)
{
#ifdef __linux__
    // steady_clock is CLOCK_MONOTONIC here, so its moments can be set as they are.
    if (Kind == TKind::Native)
        FTimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
#else
    (void)Kind;
#endif
}

TAlarm::~TAlarm()
{
#ifdef __linux__
    if (FTimerFd >= 0)
        close(FTimerFd);
#endif
}

void TAlarm::Set(Clock::time_point Moment)
{
#ifdef __linux__
    if (FTimerFd >= 0) {
        // A moment of zero would disarm the timer instead.
        const long long ns = std::max<long long>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Moment.time_since_epoch()).count(), 1);
        itimerspec setting{};
        // The nanosecond part must stay below one second: 2'500'000'000 ns becomes 2 s and
        // 500'000'000 ns.
        setting.it_value.tv_sec = time_t(ns / 1'000'000'000);
        setting.it_value.tv_nsec = long(ns % 1'000'000'000);
        timerfd_settime(FTimerFd, TFD_TIMER_ABSTIME, &setting, nullptr);
        return;
    }
#endif
    {
        std::lock_guard lock(FMutex);
        FArmed = true;
        FMoment = Moment;
    }
    FChanged.notify_all();
}

void TAlarm::Clear()
{
#ifdef __linux__
    if (FTimerFd >= 0) {
        const itimerspec disarmed{};
        timerfd_settime(FTimerFd, 0, &disarmed, nullptr);
        return;
    }
#endif
    std::lock_guard lock(FMutex);
    // Needs no notify: a waiter wakes at the old moment at the latest, finds nothing armed and
    // sleeps on.
    FArmed = false;
}

void TAlarm::Wait()
{
#ifdef __linux__
    if (FTimerFd >= 0) {
        // Blocks until the armed moment; re-arming meanwhile moves it.
        std::uint64_t expirations = 0;
        while (read(FTimerFd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
        }
        return;
    }
#endif
    std::unique_lock lock(FMutex);
    for (;;) {
        if (!FArmed) {
            FChanged.wait(lock);
            continue;
        }
        const auto moment = FMoment;
        if (Clock::now() >= moment)
            break;
        // Set ends this wait early, and the loop then takes up the new moment.
        FChanged.wait_until(lock, moment);
    }
    FArmed = false;
}
