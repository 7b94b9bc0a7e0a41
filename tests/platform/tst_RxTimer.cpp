#include "platform/Alarm.h"
#include "platform/RxTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Runs a real event loop, not QTest::qWait's polling one.
void RunEventLoop(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Blocks the user-interface thread so that a tick can only queue up.
void BlockGuiThread(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

using namespace std::chrono_literals;
using Clock = TAlarm::Clock;

// A thread that waits on the alarm once and notes when it woke.
struct TWaiter {
    explicit TWaiter(TAlarm &Alarm)
        : thread([this, &Alarm] {
              Alarm.Wait();
              woke = Clock::now();
              done = true;
          })
    {
    }
    ~TWaiter() { thread.join(); }
    bool WokeWithin(std::chrono::milliseconds Limit) const
    {
        const auto end = Clock::now() + Limit;
        while (!done && Clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return done;
    }
    std::atomic<bool> done = false;
    Clock::time_point woke;
    std::thread thread;
};

} // namespace

Q_DECLARE_METATYPE(TAlarm::TKind)

class TestRxTimer : public QObject
{
    Q_OBJECT

private slots:
    void ticksOnOwningThreadWithSender();
    void ticksNeverOverlap();
    void noTickAfterDisabled_data();
    void noTickAfterDisabled();
    void intervalZeroNeverFires();
    void suspendedTimesNoTicks();
    void destroyedWhileTickQueued();
    void destroyedByOwnHandler();
    void enablingTwiceKeepsTiming();

    void alarmKinds_data();
    void alarmRingsNotBeforeItsMoment_data() { alarmKinds_data(); }
    void alarmRingsNotBeforeItsMoment();
    void alarmMovedWhileWaiting_data() { alarmKinds_data(); }
    void alarmMovedWhileWaiting();
    void alarmClearedStaysSilent_data() { alarmKinds_data(); }
    void alarmClearedStaysSilent();
    void alarmIsNativeOnLinux();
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
    // still gets no tick nested inside it, and the next interval is timed
    // from its end.
    TRxTimer timer;
    timer.SetInterval(2);
    int depth = 0;
    int deepest = 0;
    int ticks = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 lastEnd = -1;
    qint64 shortestGap = 1 << 30;
    timer.SetOnTimer([&](QObject *) {
        const qint64 start = clock.nsecsElapsed();
        if (lastEnd >= 0)
            shortestGap = std::min(shortestGap, start - lastEnd);
        ++depth;
        deepest = std::max(deepest, depth);
        ++ticks;
        RunEventLoop(15);
        --depth;
        lastEnd = clock.nsecsElapsed();
    });
    timer.SetEnabled(true);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 5000);
    timer.SetEnabled(false);
    QCOMPARE(deepest, 1);
    QVERIFY2(shortestGap >= 2'000'000, qPrintable(QString::number(shortestGap)));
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
    BlockGuiThread(30);
    if (how == 0)
        timer.SetEnabled(false);
    else
        timer.SetInterval(10'000);
    RunEventLoop(60);
    QCOMPARE(ticks, 0);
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

void TestRxTimer::suspendedTimesNoTicks()
{
    TRxTimer timer;
    int ticks = 0;
    timer.SetOnTimer([&](QObject *) { ++ticks; });
    timer.SetInterval(2);
    timer.SetSuspended(true);
    timer.SetEnabled(true);
    RunEventLoop(50);
    QCOMPARE(ticks, 0);
    QVERIFY(timer.Enabled());
    timer.SetSuspended(false);
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2, 5000);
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
    BlockGuiThread(30);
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

void TestRxTimer::alarmKinds_data()
{
    QTest::addColumn<TAlarm::TKind>("kind");
    QTest::newRow("native") << TAlarm::TKind::Native;
    QTest::newRow("portable") << TAlarm::TKind::Portable;
}

void TestRxTimer::alarmRingsNotBeforeItsMoment()
{
    QFETCH(TAlarm::TKind, kind);
    TAlarm alarm(kind);
    const auto moment = Clock::now() + 40ms;
    alarm.Set(moment);
    TWaiter waiter(alarm);
    QVERIFY(waiter.WokeWithin(5000ms));
    QVERIFY(waiter.woke >= moment);

    // A moment already past rings at once.
    alarm.Set(Clock::time_point());
    TWaiter second(alarm);
    QVERIFY(second.WokeWithin(5000ms));
}

void TestRxTimer::alarmMovedWhileWaiting()
{
    QFETCH(TAlarm::TKind, kind);
    TAlarm alarm(kind);
    // Brought forward while the waiter sleeps: it wakes at the new moment.
    alarm.Set(Clock::now() + 10s);
    {
        TWaiter waiter(alarm);
        std::this_thread::sleep_for(20ms);
        alarm.Set(Clock::now() + 20ms);
        QVERIFY(waiter.WokeWithin(5000ms));
    }
    // Put back: it does not wake at the old moment.
    alarm.Set(Clock::now() + 20ms);
    const auto later = Clock::now() + 150ms;
    alarm.Set(later);
    TWaiter waiter(alarm);
    QVERIFY(waiter.WokeWithin(5000ms));
    QVERIFY(waiter.woke >= later);
}

void TestRxTimer::alarmClearedStaysSilent()
{
    QFETCH(TAlarm::TKind, kind);
    TAlarm alarm(kind);
    alarm.Set(Clock::now() + 20ms);
    alarm.Clear();
    TWaiter waiter(alarm);
    QVERIFY(!waiter.WokeWithin(150ms));
    alarm.Set(Clock::now());
    QVERIFY(waiter.WokeWithin(5000ms));
}

void TestRxTimer::alarmIsNativeOnLinux()
{
#ifdef __linux__
    QCOMPARE(TAlarm().Kind(), TAlarm::TKind::Native);
#endif
    QCOMPARE(TAlarm(TAlarm::TKind::Portable).Kind(), TAlarm::TKind::Portable);
}

QTEST_GUILESS_MAIN(TestRxTimer)
#include "tst_RxTimer.moc"
