#include "platform/RxTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <thread>

namespace {

// Runs a real event loop, not QTest::qWait's polling one, which sleeps
// 10 ms between its passes and so would delay the ticks.
void RunEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a real event loop until Done holds, checked after every tick of
// Timer, or until Milliseconds have passed.
bool RunUntil(TRxTimer &Timer, const std::function<bool()> &Done, int Milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    const TRxTimer::TNotifyEvent handler = Timer.OnTimer();
    Timer.SetOnTimer([&](QObject *Sender) {
        handler(Sender);
        if (Done())
            loop.quit();
    });
    loop.exec();
    return Done();
}

// Blocks the user-interface thread.
void BlockGuiThread(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Blocks the user-interface thread until the worker has handed a tick over,
// which then can only wait in the queue. Says whether one came.
bool BlockUntilTickQueued(const TRxTimer &timer)
{
    QElapsedTimer clock;
    clock.start();
    while (!timer.TickQueued() && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return timer.TickQueued();
}

// The mean period of ticks that started at Starts (nanoseconds): the slope of
// straight lines through the start times against the tick numbers, one line
// for each run of ticks that the timer kept on one schedule. A tick more than
// a whole interval late starts a new schedule; the gap before it is then
// more than two intervals, and it begins a new run. A line, not the span
// from first to last, so that the lateness of a single tick weighs little.
double MeanPeriod(const QList<qint64> &Starts, qint64 Interval)
{
    double sxy = 0;
    double sxx = 0;
    qsizetype first = 0;
    for (qsizetype i = 1; i <= Starts.size(); ++i) {
        if (i < Starts.size() && Starts[i] - Starts[i - 1] <= 2 * Interval)
            continue;
        const qsizetype n = i - first;
        double mx = 0;
        double my = 0;
        for (qsizetype k = first; k < i; ++k) {
            mx += double(k);
            my += double(Starts[k]);
        }
        mx /= double(n);
        my /= double(n);
        for (qsizetype k = first; k < i; ++k) {
            sxy += (double(k) - mx) * (double(Starts[k]) - my);
            sxx += (double(k) - mx) * (double(k) - mx);
        }
        first = i;
    }
    return sxx > 0 ? sxy / sxx : 0;
}

} // namespace

class TestRxTimer : public QObject
{
    Q_OBJECT

private slots:
    void ticksOnOwningThreadWithSender();
    void ticksNeverOverlap();
    void keepsTheAveragePeriod();
    void lateTickStartsScheduleAgain();
    void noTickAfterDisabled_data();
    void noTickAfterDisabled();
    void intervalZeroNeverFires();
    void destroyedWhileTickQueued();
    void destroyedByOwnHandler();
    void enablingTwiceKeepsTiming();
};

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
        RunEventLoop(15);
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

void TestRxTimer::keepsTheAveragePeriod()
{
    // A handler that takes 40 % of the interval, as a step of a busy
    // machine may: the ticks still come once an interval on average, and
    // never closer than the handler's own time.
    constexpr int Interval = 20;
    constexpr qint64 HandlerNs = 8'000'000;
    constexpr int Ticks = 250;
    TRxTimer timer;
    timer.SetInterval(Interval);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    qint64 shortest = 1LL << 40;
    timer.SetOnTimer([&](QObject *) {
        const qint64 start = clock.nsecsElapsed();
        if (!starts.isEmpty())
            shortest = std::min(shortest, start - starts.last());
        starts.append(start);
        while (clock.nsecsElapsed() - start < HandlerNs)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (starts.size() == Ticks)
            timer.SetEnabled(false);
    });
    timer.SetEnabled(true);
    QVERIFY(RunUntil(timer, [&] { return starts.size() == Ticks; }, 60'000));
    const double period = MeanPeriod(starts, Interval * 1'000'000LL);
    QVERIFY2(qAbs(period - Interval * 1e6) <= 0.002 * Interval * 1e6,
             qPrintable(QStringLiteral("mean period %1 ms").arg(period * 1e-6, 0, 'f', 4)));
    QVERIFY2(shortest >= HandlerNs, qPrintable(QString::number(shortest)));
}

void TestRxTimer::lateTickStartsScheduleAgain()
{
    // A tick that stalls the owning thread for ten intervals: the next tick
    // comes at once, and the ones after it an interval apart again, not in
    // a burst that makes up for the ten missed.
    constexpr int Interval = 10;
    constexpr int Stall = 10 * Interval;
    TRxTimer timer;
    timer.SetInterval(Interval);
    QElapsedTimer clock;
    clock.start();
    QList<qint64> starts;
    qint64 stallEnd = 0;
    timer.SetOnTimer([&](QObject *) {
        starts.append(clock.nsecsElapsed());
        if (starts.size() == 3) {
            BlockGuiThread(Stall);
            stallEnd = clock.nsecsElapsed();
        }
        if (starts.size() == 10)
            timer.SetEnabled(false);
    });
    timer.SetEnabled(true);
    QVERIFY(RunUntil(timer, [&] { return starts.size() == 10; }, 10'000));
    // Ticks 4 to 9 come at the stall's end and then an interval apart: the
    // sixth of them five intervals after the stall at the earliest (less
    // the moment by which a tick may be handed over early).
    const qint64 sinceStall = starts[8] - stallEnd;
    QVERIFY2(sinceStall >= 5 * Interval * 1'000'000LL - 1'000'000,
             qPrintable(QStringLiteral("%1 ms").arg(sinceStall * 1e-6)));
}

void TestRxTimer::noTickAfterDisabled_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("disabled while a tick is queued") << 0;
    QTest::newRow("interval changed while a tick is queued") << 1;
    QTest::newRow("disabled by its own handler") << 2;
}

void TestRxTimer::noTickAfterDisabled()
{
    QFETCH(int, how);
    TRxTimer timer;
    int ticks = 0;
    timer.SetInterval(1);
    timer.SetOnTimer([&](QObject *) {
        ++ticks;
        if (how == 2)
            timer.SetEnabled(false);
    });
    timer.SetEnabled(true);
    if (how == 2) {
        RunEventLoop(100);
        QCOMPARE(ticks, 1);
        return;
    }
    QVERIFY(BlockUntilTickQueued(timer));
    if (how == 0)
        timer.SetEnabled(false);
    else
        timer.SetInterval(10'000);
    RunEventLoop(60);
    QCOMPARE(ticks, 0);
    // The queued tick reached this thread and was dropped there.
    QVERIFY(!timer.TickQueued());
    QVERIFY(timer.Enabled() == (how == 1));
}

void TestRxTimer::intervalZeroNeverFires()
{
    TRxTimer timer;
    int ticks = 0;
    timer.SetOnTimer([&](QObject *) { ++ticks; });
    timer.SetInterval(0);
    timer.SetEnabled(true);
    RunEventLoop(50);
    QCOMPARE(ticks, 0);
}

void TestRxTimer::destroyedWhileTickQueued()
{
    // The worker has handed a tick over and waits for this thread, which is
    // busy; destroying the timer then must neither hang nor run the tick.
    int ticks = 0;
    auto *timer = new TRxTimer;
    timer->SetInterval(1);
    timer->SetOnTimer([&](QObject *) { ++ticks; });
    timer->SetEnabled(true);
    QVERIFY(BlockUntilTickQueued(*timer));
    delete timer;
    RunEventLoop(30);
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
    RunEventLoop(20);
    QCOMPARE(ticks, 1);
}

void TestRxTimer::enablingTwiceKeepsTiming()
{
    // Enabling an enabled timer must not restart its interval: re-enabling
    // more often than the interval still lets ticks through.
    TRxTimer timer;
    int ticks = 0;
    timer.SetOnTimer([&](QObject *) { ++ticks; });
    timer.SetInterval(20);
    timer.SetEnabled(true);
    QTimer poke;
    poke.setInterval(5);
    QObject::connect(&poke, &QTimer::timeout, &timer, [&] {
        timer.SetEnabled(true);
        timer.SetInterval(20);
    });
    poke.start();
    RunEventLoop(300);
    QVERIFY(ticks >= 3);
}

QTEST_GUILESS_MAIN(TestRxTimer)
#include "tst_RxTimer.moc"
