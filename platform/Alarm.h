#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Wakes one waiting thread at a moment that another thread sets.
//
// Setting the moment does not wake the waiter: on Linux a timer descriptor
// holds it, and the kernel wakes the waiter once, when the moment comes. So a
// thread that waits for a deadline which others keep moving costs one
// wake-up per deadline, not one per move. Elsewhere, or where the descriptor
// cannot be made, a condition variable stands in, and every Set wakes the
// waiter to take the new moment.
class TAlarm
{
public:
    using Clock = std::chrono::steady_clock;

    enum class TKind { Native, Portable };

    explicit TAlarm(TKind Kind = TKind::Native);
    ~TAlarm();
    TAlarm(const TAlarm &) = delete;
    TAlarm &operator=(const TAlarm &) = delete;

    TKind Kind() const { return FTimerFd >= 0 ? TKind::Native : TKind::Portable; }

    // Arms the alarm for Moment, replacing any moment set before; a moment
    // already past rings at once.
    void Set(Clock::time_point Moment);
    // Disarms it: Wait goes on waiting for the next Set.
    void Clear();
    // Returns once the moment set has come, and disarms the alarm. May also
    // return early now and then; the caller checks what is due.
    void Wait();

private:
    int FTimerFd = -1;
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FArmed = false;
    Clock::time_point FMoment;
};
