#include "platform/RxTimer.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

constexpr qint64 MillisecondNs = 1'000'000;

// The steady clock, woken by a single-shot precise timer. Qt counts the
// timer's milliseconds from the moment it is started, on the same clock
// here; the wait is rounded up to a whole millisecond so as not to ring
// early where it can help it, and a Windows timer that still does is asked
// again by the timer.
class TSteadyClock final : public TRxTimer::TClock
{
public:
    explicit TSteadyClock(QObject *Owner) : FAlarm(new QTimer(Owner))
    {
        FAlarm->setSingleShot(true);
        FAlarm->setTimerType(Qt::PreciseTimer);
        QObject::connect(FAlarm, &QTimer::timeout, FAlarm, [this] {
            // The ring may destroy the owner, and this clock and FAlarm with it.
            const std::function<void()> ring = std::move(FRing);
            FRing = nullptr;
            if (ring)
                ring();
        });
    }

    qint64 Now() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void WakeAt(qint64 Due, std::function<void()> Ring) override
    {
        FRing = std::move(Ring);
        const qint64 wait = std::max<qint64>(Due - Now(), 0);
        FAlarm->start(int((wait + MillisecondNs - 1) / MillisecondNs));
    }

    void Cancel() override
    {
        FAlarm->stop();
        FRing = nullptr;
    }

private:
    // A child of the timer, so that it lives on the timer's thread.
    QTimer *FAlarm;
    std::function<void()> FRing;
};

} // namespace

TRxTimer::TRxTimer(QObject *AOwner)
    : QObject(AOwner), FOwnClock(std::make_unique<TSteadyClock>(this)), FClock(*FOwnClock)
{
}

TRxTimer::TRxTimer(TClock &Clock, QObject *AOwner) : QObject(AOwner), FClock(Clock) {}

TRxTimer::~TRxTimer()
{
    FClock.Cancel();
}

qint64 TRxTimer::NextDue(qint64 Due, qint64 Now, qint64 Interval)
{
    const qint64 next = Due + Interval;
    return next < Now ? Now + Interval : next;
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

bool TRxTimer::TickQueued() const
{
    return Running() && !FTicking && FClock.Now() >= FDue;
}

void TRxTimer::Update()
{
    if (!Running()) {
        FClock.Cancel();
        return;
    }
    // Timed afresh from now.
    FDue = FClock.Now() + FInterval * MillisecondNs;
    Arm();
}

void TRxTimer::Arm()
{
    // A handler that changes the settings is followed by the tick they
    // call for once it has returned, not inside it.
    if (!FTicking)
        FClock.WakeAt(FDue, [this] { Ring(); });
}

void TRxTimer::Ring()
{
    if (!Running() || FTicking)
        return;
    const qint64 now = FClock.Now();
    if (now < FDue) {
        Arm();
        return;
    }
    FDue = NextDue(FDue, now, FInterval * MillisecondNs);
    // The handler may replace itself, or destroy this timer; one that
    // throws still leaves the timer running.
    const QPointer<TRxTimer> alive(this);
    FTicking = true;
    const auto done = qScopeGuard([this, &alive] {
        if (!alive)
            return;
        FTicking = false;
        if (Running())
            Arm();
    });
    if (const TNotifyEvent handler = FOnTimer)
        handler(this);
}
