// Cost of one animation step of the main window's board (126 x 8 dots of
// 3 pixels), and the rate and CPU load of a real-time run with the real timers.
#include "board/Board.h"
#include "board/BoardSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

namespace {

// Every attribute band and colour, flashing and scrolling included.
// "Бегущая строка" in code page 866, as the board receives it.
const QByteArray Text = QByteArray("\x10\x01\x81\xA5\xA3\xE3\xE9\xA0\xEF \xE1\xE2\xE0\xAE\xAA\xA0")
                        + "\x10\x06 flash \x10\x0B up \x10\x0F down \x10\x03"
                        + QByteArray(40, char(0xB1)) + "\x11\x01";

double CpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct TMainBoard {
    TMainBoard()
    {
        board.SetColumns(126);
        board.SetRows(8);
        board.SetDotSize(3);
        owner.resize(board.size());
        owner.show();
        // Paint reaches the screen only once the window is exposed.
        while (!owner.windowHandle() || !owner.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QWidget owner;
    TBoard board{&owner};
};

void BM_Step(benchmark::State &state)
{
    TMainBoard main;
    // Its timers never fire: no event loop runs here.
    main.board.ShowText(Text);
    for (auto _ : state)
        main.board.StepTimerTick(nullptr); // Paint, render every dot, advance
    state.SetLabel("one Paint + render of 126 x 8 dots at 3 px");
}
BENCHMARK(BM_Step)->Unit(benchmark::kMicrosecond);

// The pictures of the next 20 steps of a 96-column board, as the surface
// asks for them after a blink tick, when the scrolling rows move too.
void BM_RenderAhead(benchmark::State &state)
{
    TBoardSimulator sim(96, 8, 3);
    sim.ShowText(Text.left(Text.size() - 2)); // no pause: every step moves a column
    for (int i = 0; i < 20; ++i)
        sim.Step(); // the first blink tick has just come
    const QImage &image = sim.Frame();
    const int pictures = 20;
    std::vector<uchar> bits(std::size_t(image.bytesPerLine()) * image.height() * pictures);
    int written = 0;
    for (auto _ : state) {
        // A copy of the model stepped ahead.
        written = sim.Picture().RenderAhead(sim.Model(), bits.data(), image.bytesPerLine(), pictures);
        benchmark::DoNotOptimize(bits.data());
    }
    if (written != pictures)
        state.SkipWithError("fewer pictures than steps");
    state.SetLabel("20 pictures of 96 x 8 dots at 3 px, every effect");
}
BENCHMARK(BM_RenderAhead)->Unit(benchmark::kMicrosecond);

void BM_Paint(benchmark::State &state)
{
    TMainBoard main;
    for (auto _ : state)
        main.board.Paint();
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMicrosecond);

void BM_RealTimeRun(benchmark::State &state)
{
    for (auto _ : state) {
        TMainBoard main;
        int steps = 0;
        qint64 firstStep = 0;
        qint64 lastStep = 0;
        QElapsedTimer clock;
        QObject::connect(&main.board, &TBoard::Painted, &main.board, [&] {
            lastStep = clock.nsecsElapsed();
            if (steps++ == 0)
                firstStep = lastStep;
        });
        QEventLoop loop;
        // 5 s unless LUMO_BENCH_SECONDS asks for a longer, steadier run.
        const int runSeconds = qMax(5, qEnvironmentVariableIntValue("LUMO_BENCH_SECONDS"));
        QTimer::singleShot(runSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        const double cpuStart = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double uiCpuStart = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        clock.start();
        main.board.ShowText(Text.left(Text.size() - 2)); // no pause: every step moves a column
        loop.exec();
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
        const double uiCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - uiCpuStart;
        // Each step paints once and moves the text one column; the rate is
        // taken between the first and the last step, free of the 5 s window's
        // rounding to whole steps.
        const int columns = steps;
        const double stepSpan = double(lastStep - firstStep) * 1e-9;
        main.board.Reset();
        state.SetIterationTime(seconds);
        state.counters["steps"] = columns;
        state.counters["columns_per_s"] = columns > 1 ? double(columns - 1) / stepSpan : 0.0;
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / seconds;
        // Of which the user-interface thread; the rest is the display
        // connection's reader.
        state.counters["ui_thread_cpu_percent"] = 100.0 * uiCpu / seconds;
    }
}
BENCHMARK(BM_RealTimeRun)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
