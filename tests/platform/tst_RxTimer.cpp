// The step timer. Its schedule is checked on a clock that the test moves
// (TTestClock), so that a loaded machine changes nothing; what only the real
// clock and Qt's event loop can show (the owning thread, handlers that run
// an event loop, the timer gone in the middle of a tick) is checked on the
// steady clock, with bounds that lateness cannot break.
#include "platform/RxTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

namespace {

constexpr qint64 Ms = 1'000'000;

// A clock that moves only when the test moves it. Its alarm rings when the
// test lets the owning thread's event loop run (Deliver, RunUntil).
class TTestClock : public TRxTimer::TClock
{
public:
    qint64 Now() const override { return FNow; }
    void WakeAt(qint64 Due, std::function<void()> Ring) override
    {
        FDue = Due;
        FRing = std::move(Ring);
        Asked.append(Due);
    }
    void Cancel() override { FRing = nullptr; }

    bool Armed() const { return bool(FRing); }
    qint64 Due() const { return FDue; }
    // Time passes, and the owning thread is busy: nothing is delivered.
    void Pass(qint64 Ns) { FNow += Ns; }
    // The event loop runs: the alarm rings if its time has come, or Early,
    // as a coarse system timer may ring it before then.
    bool Deliver(bool Early = false)
    {
        if (!FRing || (FNow < FDue && !Early))
            return false;
        const std::function<void()> ring = std::move(FRing);
        FRing = nullptr;
        ring();
        return true;
    }
    // The event loop runs until When, each ring at its due time plus Late
    // (the k-th ring's lateness, counted from 0).
    void RunUntil(qint64 When, const std::function<qint64(int)> &Late = {})
    {
        while (FRing && FDue <= When) {
            FNow = std::max(FNow, FDue + (Late ? Late(FRings) : 0));
            ++FRings;
            Deliver();
        }
        FNow = std::max(FNow, When);
    }

    // Every time the timer asked to be woken.
    QList<qint64> Asked;

private:
    qint64 FNow = 1000 * Ms;
    qint64 FDue = 0;
    int FRings = 0;
    std::function<void()> FRing;
};

qint64 SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs a real event loop until a precise timer, started now and due in
// Milliseconds, fires. Qt delivers due timers in the order of their due
// times, so whatever was due by then has come first.
void RunPast(int Milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a real event loop until a handler made by Handler(quit) calls quit,
// or Milliseconds have passed; says whether it did.
bool RunUntilQuit(TRxTimer &Timer, const std::function<void(const std::function<void()> &)> &Handler,
                  int Milliseconds)
{
    QEventLoop loop;
    bool quit = false;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    Timer.SetOnTimer([&](QObject *) {
        Handler([&] {
            quit = true;
            loop.quit();
        });
    });
    loop.exec();
    return quit;
}

// Blocks the owning thread until a tick is due, which then can only wait
// for it. Says whether one came.
bool BlockUntilTickQueued(const TRxTimer &timer)
{
    QElapsedTimer clock;
    clock.start();
    while (!timer.TickQueued() && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return timer.TickQueued();
}

} // namespace

class TestRxTimer : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheSchedule_data();
    void keepsTheSchedule();
    void lateTickStartsScheduleAgain_data();
    void lateTickStartsScheduleAgain();
    void wokenEarlyWaitsTheRest();
    void settingsTimeTheIntervalAfresh_data();
    void settingsTimeTheIntervalAfresh();
    void noTickAfterDisabled_data();
    void noTickAfterDisabled();
    void intervalZeroNeverFires();
    void ticksOnOwningThreadWithSender();
    void ticksNeverOverlap();
    void realTicksNeverComeEarly();
    void realQueuedTickDropped_data();
    void realQueuedTickDropped();
    void destroyedWhileTickQueued();
    void destroyedByOwnHandler();
};

void TestRxTimer::keepsTheSchedule_data()
{
    QTest::addColumn<qint64>("handler");
    QTest::addColumn<QList<qint64>>("late");
    QTest::newRow("on time") << qint64(0) << QList<qint64>{0};
    // As a step of a busy machine may take.
    QTest::newRow("a handler of 40 % of the interval") << 8 * Ms << QList<qint64>{0};
    QTest::newRow("ticks late by up to a whole interval")
        << 8 * Ms << QList<qint64>{0, 19 * Ms, 7 * Ms, 20 * Ms, 13 * Ms, 1};
}

void TestRxTimer::keepsTheSchedule()
{
    // Each tick is due an interval after the one before it was due, however
    // long the handler takes and however late the ticks come (up to an
    // interval): the average period is the interval, to the nanosecond.
    QFETCH(qint64, handler);
    QFETCH(QList<qint64>, late);
    constexpr int Interval = 20;
    constexpr int Ticks = 250;
    TTestClock clock;
    TRxTimer timer(clock);
    timer.SetInterval(Interval);
    QList<qint64> starts;
    timer.SetOnTimer([&](QObject *) {
        starts.append(clock.Now());
        clock.Pass(handler);
    });
    const qint64 enabled = clock.Now();
    timer.SetEnabled(true);
    clock.RunUntil(enabled + Ticks * Interval * Ms, [&](int k) { return late[k % late.size()]; });
    QCOMPARE(starts.size(), Ticks);
    QCOMPARE(clock.Asked.size(), Ticks + 1);
    for (int k = 0; k < Ticks; ++k) {
        const qint64 due = enabled + (k + 1) * Interval * Ms;
        QVERIFY2(clock.Asked[k] == due, qPrintable(QStringLiteral("tick %1 due %2 ns after its time")
                                                       .arg(k + 1)
                                                       .arg(clock.Asked[k] - due)));
        // Its lateness, or the end of the handler before it.
        const qint64 came = std::max(due + late[k % late.size()], k > 0 ? starts[k - 1] + handler : 0);
        QCOMPARE(starts[k], came);
    }
}

void TestRxTimer::lateTickStartsScheduleAgain_data()
{
    QTest::addColumn<qint64>("late");
    QTest::addColumn<bool>("again");
    QTest::newRow("ten intervals late") << 100 * Ms << true;
    QTest::newRow("just over an interval late") << 10 * Ms + 1 << true;
    QTest::newRow("a whole interval late keeps the schedule") << 10 * Ms << false;
    QTest::newRow("half an interval late keeps the schedule") << 5 * Ms << false;
}

void TestRxTimer::lateTickStartsScheduleAgain()
{
    // The third tick's handler stalls the owning thread until the fourth tick
    // is Late: the fourth comes at once, and the ones after it an interval
    // apart, from its arrival when it was more than a whole interval late
    // (not in a burst that makes up for the ones missed), else on the old
    // schedule.
    QFETCH(qint64, late);
    QFETCH(bool, again);
    constexpr qint64 Interval = 10 * Ms;
    TTestClock clock;
    TRxTimer timer(clock);
    timer.SetInterval(10);
    QList<qint64> starts;
    const qint64 enabled = clock.Now();
    timer.SetOnTimer([&](QObject *) {
        starts.append(clock.Now());
        if (starts.size() == 3)
            clock.Pass(Interval + late);
    });
    timer.SetEnabled(true);
    clock.RunUntil(enabled + 20 * Interval);
    QVERIFY(starts.size() >= 9);
    const qint64 fourth = enabled + 3 * Interval + Interval + late;
    QCOMPARE(starts[3], fourth);
    const qint64 fifth = again ? fourth + Interval : enabled + 5 * Interval;
    for (int k = 4; k < 9; ++k)
        QCOMPARE(starts[k], fifth + (k - 4) * Interval);
}

void TestRxTimer::wokenEarlyWaitsTheRest()
{
    // A system timer coarser than the clock (Windows') may ring before the
    // tick is due: nothing runs, the timer asks again for the same time, and
    // the schedule stays.
    TTestClock clock;
    TRxTimer timer(clock);
    int ticks = 0;
    timer.SetInterval(10);
    timer.SetOnTimer([&](QObject *) { ++ticks; });
    const qint64 enabled = clock.Now();
    timer.SetEnabled(true);
    clock.Pass(10 * Ms - 210'000);
    QVERIFY(!timer.TickQueued());
    QVERIFY(clock.Deliver(true));
    QCOMPARE(ticks, 0);
    QVERIFY(clock.Armed());
    QCOMPARE(clock.Due(), enabled + 10 * Ms);
    clock.Pass(210'000);
    QVERIFY(timer.TickQueued());
    QVERIFY(clock.Deliver());
    QCOMPARE(ticks, 1);
    QCOMPARE(clock.Due(), enabled + 20 * Ms);
}

void TestRxTimer::settingsTimeTheIntervalAfresh_data()
{
    // What is done 50 ms into a schedule of 20 ms (ticks at 20 and 40 ms,
    // the next due at 60 ms), and when the next tick comes then.
    QTest::addColumn<std::function<void(TRxTimer &)>>("change");
    QTest::addColumn<int>("next");
    QTest::newRow("enabled again") << std::function<void(TRxTimer &)>([](TRxTimer &t) { t.SetEnabled(true); })
                                   << 60;
    QTest::newRow("the same interval again")
        << std::function<void(TRxTimer &)>([](TRxTimer &t) { t.SetInterval(20); }) << 60;
    QTest::newRow("another interval")
        << std::function<void(TRxTimer &)>([](TRxTimer &t) { t.SetInterval(30); }) << 80;
    QTest::newRow("another interval and back") << std::function<void(TRxTimer &)>([](TRxTimer &t) {
        t.SetInterval(30);
        t.SetInterval(20);
    }) << 70;
    QTest::newRow("disabled and enabled") << std::function<void(TRxTimer &)>([](TRxTimer &t) {
        t.SetEnabled(false);
        t.SetEnabled(true);
    }) << 70;
    QTest::newRow("the handler replaced")
        << std::function<void(TRxTimer &)>([](TRxTimer &t) { t.SetOnTimer(t.OnTimer()); }) << 60;
}

void TestRxTimer::settingsTimeTheIntervalAfresh()
{
    QFETCH(std::function<void(TRxTimer &)>, change);
    QFETCH(int, next);
    TTestClock clock;
    TRxTimer timer(clock);
    QList<qint64> starts;
    const qint64 enabled = clock.Now();
    timer.SetOnTimer([&](QObject *) { starts.append(clock.Now() - enabled); });
    timer.SetInterval(20);
    timer.SetEnabled(true);
    clock.RunUntil(enabled + 50 * Ms);
    QCOMPARE(starts, (QList<qint64>{20 * Ms, 40 * Ms}));
    change(timer);
    clock.RunUntil(enabled + 100 * Ms);
    QVERIFY(starts.size() >= 3);
    QCOMPARE(starts[2], next * Ms);
    // Settled on the new schedule.
    if (starts.size() > 3)
        QCOMPARE(starts[3] - starts[2], timer.Interval() * Ms);
}

void TestRxTimer::noTickAfterDisabled_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("disabled while a tick is queued") << 0;
    QTest::newRow("interval changed while a tick is queued") << 1;
    QTest::newRow("disabled by its own handler") << 2;
    QTest::newRow("disabled and enabled by its own handler, running an event loop") << 3;
}

void TestRxTimer::noTickAfterDisabled()
{
    QFETCH(int, how);
    TTestClock clock;
    TRxTimer timer(clock);
    int ticks = 0;
    int nested = 0;
    timer.SetInterval(10);
    timer.SetOnTimer([&](QObject *) {
        ++ticks;
        if (how == 2)
            timer.SetEnabled(false);
        if (how == 3 && ticks == 1) {
            timer.SetEnabled(false);
            timer.SetEnabled(true);
            // Its loop runs past the new tick's time: still none inside it.
            clock.Pass(30 * Ms);
            nested += clock.Deliver() ? 1 : 0;
        }
    });
    const qint64 enabled = clock.Now();
    timer.SetEnabled(true);
    if (how >= 2) {
        clock.RunUntil(enabled + 35 * Ms);
        QCOMPARE(ticks, how == 2 ? 1 : 2);
        QCOMPARE(nested, 0);
        return;
    }
    clock.Pass(15 * Ms);
    QVERIFY(timer.TickQueued());
    if (how == 0)
        timer.SetEnabled(false);
    else
        timer.SetInterval(10'000);
    QVERIFY(!timer.TickQueued());
    clock.RunUntil(enabled + 1000 * Ms);
    QCOMPARE(ticks, 0);
    QCOMPARE(timer.Enabled(), how == 1);
}

void TestRxTimer::intervalZeroNeverFires()
{
    TTestClock clock;
    TRxTimer timer(clock);
    int ticks = 0;
    timer.SetOnTimer([&](QObject *) { ++ticks; });
    timer.SetInterval(0);
    timer.SetEnabled(true);
    QVERIFY(!timer.TickQueued());
    clock.RunUntil(clock.Now() + 1000 * Ms);
    QCOMPARE(ticks, 0);
}

void TestRxTimer::ticksOnOwningThreadWithSender()
{
    TRxTimer timer;
    int ticks = 0;
    bool wrongThread = false;
    QObject *sender = nullptr;
    timer.SetInterval(5);
    timer.SetOnTimer([&](QObject *Sender) {
        ++ticks;
        sender = Sender;
        wrongThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
    });
    timer.SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 5000);
    QVERIFY(!wrongThread);
    QCOMPARE(sender, &timer);
}

void TestRxTimer::ticksNeverOverlap()
{
    // A handler that runs the event loop itself for longer than the interval
    // still gets no tick nested inside it: ticks come no closer than the
    // handler's own time.
    TRxTimer timer;
    timer.SetInterval(2);
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastStart = -1;
    qint64 shortestPeriod = 1LL << 40;
    qint64 shortestHandler = 1LL << 40;
    timer.SetOnTimer([&](QObject *) {
        const qint64 start = clock.nsecsElapsed();
        if (lastStart >= 0)
            shortestPeriod = std::min(shortestPeriod, start - lastStart);
        lastStart = start;
        ++depth;
        deepest = std::max(deepest, depth);
        ++ticks;
        RunPast(15);
        --depth;
        shortestHandler = std::min(shortestHandler, clock.nsecsElapsed() - start);
    });
    timer.SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 5000);
    timer.SetEnabled(false);
    QCOMPARE(deepest, 1);
    QVERIFY2(shortestPeriod >= shortestHandler,
             qPrintable(QStringLiteral("%1 < %2").arg(shortestPeriod).arg(shortestHandler)));
}

void TestRxTimer::realTicksNeverComeEarly()
{
    // On the steady clock, with Qt's timers: a handler of 40 % of the
    // interval, and a third tick that stalls the owning thread for ten
    // intervals. However busy the machine, no tick comes before its time:
    // tick k no sooner than k intervals after enabling, and the ticks after
    // the stall no sooner than an interval apart from its end (not in a
    // burst that makes up for the ones missed). The test reads the timer's
    // own clock, so a system timer coarser than it (Windows') changes
    // nothing.
    constexpr qint64 Interval = 10 * Ms;
    constexpr int Ticks = 12;
    TRxTimer timer;
    timer.SetInterval(10);
    QList<qint64> starts;
    qint64 stallEnd = 0;
    const qint64 enabled = SteadyNow();
    timer.SetEnabled(true);
    QVERIFY(RunUntilQuit(timer, [&](const std::function<void()> &quit) {
        starts.append(SteadyNow());
        while (SteadyNow() - starts.last() < 4 * Ms)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (starts.size() == 3) {
            std::this_thread::sleep_for(std::chrono::nanoseconds(10 * Interval));
            stallEnd = SteadyNow();
        }
        if (starts.size() == Ticks) {
            timer.SetEnabled(false);
            quit();
        }
    }, 60'000));
    for (int k = 0; k < Ticks; ++k)
        QVERIFY2(starts[k] - enabled >= (k + 1) * Interval,
                 qPrintable(QStringLiteral("tick %1 at %2 ms").arg(k + 1).arg((starts[k] - enabled) * 1e-6)));
    for (int k = 3; k < Ticks; ++k)
        QVERIFY2(starts[k] - stallEnd >= (k - 3) * Interval,
                 qPrintable(QStringLiteral("tick %1 at %2 ms after the stall")
                                .arg(k + 1)
                                .arg((starts[k] - stallEnd) * 1e-6)));
}

void TestRxTimer::realQueuedTickDropped_data()
{
    QTest::addColumn<bool>("disable");
    QTest::newRow("disabled") << true;
    QTest::newRow("interval changed") << false;
}

void TestRxTimer::realQueuedTickDropped()
{
    // A tick that is due while the owning thread is busy, and then the timer
    // is disabled or given another interval: Qt's timer must not deliver it.
    TRxTimer timer;
    int ticks = 0;
    timer.SetInterval(1);
    timer.SetOnTimer([&](QObject *) { ++ticks; });
    timer.SetEnabled(true);
    QVERIFY(BlockUntilTickQueued(timer));
    QFETCH(bool, disable);
    if (disable)
        timer.SetEnabled(false);
    else
        timer.SetInterval(10'000);
    RunPast(2);
    QCOMPARE(ticks, 0);
    QCOMPARE(timer.Enabled(), !disable);
}

void TestRxTimer::destroyedWhileTickQueued()
{
    // A tick is due and waits for this thread, which is busy; destroying the
    // timer then must neither hang nor run the tick.
    int ticks = 0;
    auto *timer = new TRxTimer;
    timer->SetInterval(1);
    timer->SetOnTimer([&](QObject *) { ++ticks; });
    timer->SetEnabled(true);
    QVERIFY(BlockUntilTickQueued(*timer));
    delete timer;
    RunPast(2);
    QCOMPARE(ticks, 0);
}

void TestRxTimer::destroyedByOwnHandler()
{
    int ticks = 0;
    QPointer<TRxTimer> timer = new TRxTimer;
    timer->SetInterval(1);
    timer->SetOnTimer([&](QObject *Sender) {
        ++ticks;
        delete Sender;
    });
    timer->SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(timer.isNull(), 5000);
    // Past the time of the tick that would have followed.
    RunPast(2);
    QCOMPARE(ticks, 1);
}

QTEST_GUILESS_MAIN(TestRxTimer)
#include "tst_RxTimer.moc"
