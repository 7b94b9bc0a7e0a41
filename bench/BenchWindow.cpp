// The board running in the whole main window, as the user sees it: a text
// loaded into the field, "Эмулятор" clicked, the real step timer and the
// application's own event loop, on the platform that QT_QPA_PLATFORM names
// (an X server, a Wayland compositor). Reports the pace (steps over wall
// time: every step moves the text one column, as the texts have no pause)
// and the process's share of a core; with LUMO_COMPOSITOR_PID, also the
// display server's.
#include "BenchMain.h"

#include "board/Board.h"
#include "editor/UEdit.h"
#include "platform/surface/ImageSurface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

const char *const Header = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Courier New;}}"
                           "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;}"
                           "\\f0\\fs30 ";

// "Бегущая строка" and a few words, red and steady.
QByteArray PlainText()
{
    return QByteArray(Header)
           + "\\cf1 \\'c1\\'e5\\'e3\\'f3\\'f9\\'e0\\'ff \\'f1\\'f2\\'f0\\'ee\\'ea\\'e0 - plain steady text }";
}

// Red steady, green flashing, yellow scrolling up, green scrolling down.
QByteArray EffectsText()
{
    return QByteArray(Header) + "\\cf1 \\'c1\\'e5\\'e3\\'f3\\'f9\\'e0\\'ff \\'f1\\'f2\\'f0\\'ee\\'ea\\'e0 "
           + "\\cf2\\ul flashing \\cf3\\strike scrolling up \\cf2\\ulnone scrolling down }";
}

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The processor seconds that process Pid has used, or -1.
double ProcessCpuSeconds(qint64 Pid)
{
#ifdef Q_OS_WIN
    // A display server's process is one of Linux's (under Wine, measure it
    // from outside).
    Q_UNUSED(Pid);
    return -1;
#else
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (Pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the parenthesised name; utime and stime are the 14th
    // and 15th of the line.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
#endif
}

void BM_WindowRealTime(benchmark::State &state)
{
    const bool effects = state.range(0) != 0;
    const QString path = BenchFile(effects ? QStringLiteral("effects.rtf") : QStringLiteral("plain.rtf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(effects ? EffectsText() : PlainText()) < 0)
        std::abort();
    f.close();
    // At least 10 s, so that the pace is known to better than 0.01 %.
    const int runSeconds = qMax(10, qEnvironmentVariableIntValue("LUMO_BENCH_SECONDS"));
    const qint64 compositor = qEnvironmentVariableIntValue("LUMO_COMPOSITOR_PID");

    for (auto _ : state) {
        TEditForm form;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form)) {
            state.SkipWithError("the window was not shown");
            return;
        }
        form.OpenFile(path);
        // Settled: the window drawn and the compositor idle again.
        QTest::qWait(500);

        int steps = 0;
        qint64 firstStep = 0;
        qint64 lastStep = 0;
        bool running = false;
        QElapsedTimer clock;
        // Once the board runs, it paints at its steps only.
        QObject::connect(LedBoard, &TBoard::Painted, LedBoard, [&] {
            if (!running)
                return;
            lastStep = clock.nsecsElapsed();
            if (steps++ == 0)
                firstStep = lastStep;
        });
        QEventLoop loop;
        QTimer::singleShot(runSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        // In a Wayland compositor: the buffers handed over, and the steps
        // that only moved to a picture a buffer already held.
        const TImageSurface *surface = LedBoard->Surface();
        const int attachedStart = surface ? surface->BuffersAttached() : 0;
        const int movedStart = surface ? surface->PicturesMoved() : 0;
        const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double serverStart = ProcessCpuSeconds(compositor);
        clock.start();
        form.ShowBtn->Click();
        running = true;
        loop.exec();
        running = false;
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double server = ProcessCpuSeconds(compositor) - serverStart;
        form.ClearBtn->Click();
        QObject::disconnect(LedBoard, &TBoard::Painted, LedBoard, nullptr);

        state.SetIterationTime(seconds);
        state.counters["steps"] = steps;
        // Between the first and the last step, free of the run's rounding to
        // whole steps.
        state.counters["columns_per_s"] = steps > 1 ? double(steps - 1) / (double(lastStep - firstStep) * 1e-9) : 0.0;
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / seconds;
        if (surface && surface->BuffersAttached() > 0) {
            state.counters["buffers_per_s"] = (surface->BuffersAttached() - attachedStart) / seconds;
            state.counters["moves_per_s"] = (surface->PicturesMoved() - movedStart) / seconds;
        }
        if (serverStart >= 0 && server >= 0)
            state.counters["server_cpu_percent"] = 100.0 * server / seconds;
        // Leaves the window as the user would; the next run starts afresh.
        TextModified = false;
        form.hide();
    }
    state.SetLabel(effects ? "every effect" : "plain");
}
BENCHMARK(BM_WindowRealTime)
    ->ArgName("effects")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
