#include "platform/RxTimer.h"

TRxTimer::TRxTimer(QObject *AOwner) : QObject(AOwner)
{
    // A precise timer keeps each tick's deadline one interval after the
    // previous deadline, and starts again from the moment of a tick that
    // comes more than an interval late; a coarse one would let the period
    // wander by up to 5 %.
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TRxTimer::Tick);
}

TRxTimer::~TRxTimer() = default;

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
    return FTimer.isActive() && FTimer.remainingTime() == 0;
}

void TRxTimer::Update()
{
    if (FEnabled && FInterval > 0)
        FTimer.start(FInterval); // timed afresh from now
    else
        FTimer.stop();
}

void TRxTimer::Tick()
{
    if (!FOnTimer)
        return;
    // The handler may replace itself, or destroy this timer.
    const TNotifyEvent handler = FOnTimer;
    handler(this);
}
