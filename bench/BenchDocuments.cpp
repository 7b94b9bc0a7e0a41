// The large document (about 5 MB, 1.3 million characters in short coloured
// runs): loading it into a field nobody sees, encoding it as lumo-cli encode
// does and as the window does, opening it in the shown main window, and
// using the window afterwards.
#include "BenchMain.h"
#include "LargeDocument.h"

#include "editor/Encoder.h"
#include "editor/UEdit.h"
#include "text/FieldDocument.h"
#include "platform/controls/RichEdit.h"

#include <QApplication>
#include <QTest>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// Written once, at its first use.
const QString &DocumentPath()
{
    static const QString path = [] {
        const QString p = BenchFile(QStringLiteral("short-runs.rtf"));
        if (!WriteShortRunsDocument(p))
            std::abort();
        return p;
    }();
    return path;
}

void BM_LoadShortRuns(benchmark::State &state)
{
    TRichEdit edit;
    for (auto _ : state)
        edit.Lines.LoadFromFile(DocumentPath());
    state.counters["text_chars"] = edit.TextLength();
}
BENCHMARK(BM_LoadShortRuns)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncodeShortRunsLikeLumoCli(benchmark::State &state)
{
    qsizetype size = 0;
    for (auto _ : state) {
        QTextDocument document;
        FieldDocument::Load(document, DocumentPath());
        size = WinToDos(AttrTxtToStr(document)).size();
    }
    state.counters["board_bytes"] = double(size);
}
BENCHMARK(BM_EncodeShortRunsLikeLumoCli)->Unit(benchmark::kMillisecond)->Iterations(3);

// The encoder as the window's "Эмулятор" runs it on the loaded text: the
// caret goes after the last character once.
void BM_EncodeShortRunsInField(benchmark::State &state)
{
    TRichEdit edit;
    edit.Lines.LoadFromFile(DocumentPath());
    qsizetype size = 0;
    for (auto _ : state)
        size = AttrTxtToStr(edit).size();
    state.counters["board_bytes"] = double(size);
}
BENCHMARK(BM_EncodeShortRunsInField)->Unit(benchmark::kMillisecond)->Iterations(3);

// Open as the window does it once the dialog has named the file, then the
// window's next paint.
void BM_OpenInWindow(benchmark::State &state)
{
    TEditForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        state.SkipWithError("window not shown");
    for (auto _ : state) {
        form.OpenFile(DocumentPath());
        form.repaint();
        QCoreApplication::processEvents();
    }
    state.counters["text_chars"] = form.Edit->TextLength();
}
BENCHMARK(BM_OpenInWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The window after Open: a caret move by key, a click into the field, New,
// and a character deleted in the middle of the text.
void BM_WindowAfterOpen(benchmark::State &state)
{
    TEditForm form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        state.SkipWithError("window not shown");
    form.OpenFile(DocumentPath());
    if (state.range(0) == 3)
        form.Edit->SetSelStart(form.Edit->TextLength() / 2);
    static const char *const Names[] = {"key", "click", "new", "backspace"};
    const std::string what = Names[state.range(0)];
    for (auto _ : state) {
        if (state.range(0) == 0) {
            QTest::keyClick(form.Edit, Qt::Key_Right);
        } else if (state.range(0) == 1) {
            QTest::mouseClick(form.Edit->viewport(), Qt::LeftButton, {}, QPoint(40, 10));
        } else if (state.range(0) == 3) {
            QTest::keyClick(form.Edit, Qt::Key_Backspace);
        } else {
            form.NewBtnClick(form.NewBtn);
            state.PauseTiming();
            form.OpenFile(DocumentPath());
            state.ResumeTiming();
        }
        form.repaint();
        QCoreApplication::processEvents();
    }
    state.SetLabel(what);
}
BENCHMARK(BM_WindowAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1)->Arg(2)->Arg(3);

} // namespace
