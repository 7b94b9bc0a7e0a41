// "Эмулятор" through the whole main window: the encoder moves the caret
// after every character, and each move runs the feedback that writes the
// status panels and sets the buttons and check marks. The cost should grow in
// proportion to the length of the loaded text.
#include "BenchMain.h"

#include "board/Board.h"
#include "editor/UEdit.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

// chars characters in runs of ten, each run in another colour and mode,
// with a pause marker now and then, so that the buttons change as the
// encoder moves the caret.
QByteArray ColouredDocument(int chars)
{
    QByteArray b = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Courier New;}}"
                   "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;}\\f0\\fs30 ";
    const char *modes[] = {"\\ulnone\\strike0 ", "\\ul\\strike0 ", "\\ul\\strike ", "\\ulnone\\strike "};
    for (int i = 0; i < chars / 10; ++i) {
        b += "\\cf" + QByteArray::number(1 + i % 3) + modes[(i / 3) % 4];
        b += i % 7 == 0 ? QByteArray("\\'b6") + char('0' + i % 10) + "\\'cf\\'f0\\'e8\\'e2\\'e5ab\\'f2z"
                        : QByteArray("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 abc");
    }
    b += "}";
    return b;
}

void BM_ShowThroughWindow(benchmark::State &state)
{
    const int chars = int(state.range(0));
    const QString path = BenchFile(QStringLiteral("text%1.rtf").arg(chars));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(ColouredDocument(chars)) < 0)
        std::abort();
    f.close();

    TEditForm form;
    form.show();
    form.Edit->Lines.LoadFromFile(path);
    int moves = 0;
    QObject::connect(form.Edit, &TRichEdit::OnSelectionChange, [&moves] { ++moves; });
    for (auto _ : state) {
        form.ShowBtn->Click();
        // The step timer must not run between iterations.
        form.ClearBtn->Click();
    }
    state.counters["text_chars"] = form.Edit->TextLength();
    state.counters["feedback_runs"] = benchmark::Counter(moves, benchmark::Counter::kAvgIterations);
    state.counters["ns_per_char"] = benchmark::Counter(double(chars) * 1e-9,
                                                       benchmark::Counter::kIsIterationInvariantRate
                                                           | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShowThroughWindow)->Unit(benchmark::kMillisecond)->Arg(1000)->Arg(10000)->Arg(100000);

} // namespace
