// Loading documents into the field: a word processor's file of about 1 MB
// (a one-line text behind a large font table, style sheet and picture), the
// reader's share of it, and a text of a million characters loaded and encoded.
#include "BenchMain.h"

#include "editor/Encoder.h"
#include "platform/controls/RichEdit.h"
#include "text/rtf/RtfReader.h"

#include <QApplication>
#include <QFile>

#include <benchmark/benchmark.h>

namespace {

QByteArray LargeHeaderDocument()
{
    QByteArray b = "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1049{\\fonttbl";
    for (int i = 0; i < 4000; ++i) {
        b += "{\\f" + QByteArray::number(i) + "\\fbidi \\fswiss\\fcharset" + (i % 2 ? "204" : "0")
            + "\\fprq2{\\*\\panose 020b0604020202020204}Font Family Number " + QByteArray::number(i) + ";}\r\n";
    }
    b += "}{\\colortbl;";
    for (int i = 0; i < 256; ++i)
        b += "\\red" + QByteArray::number(i) + "\\green" + QByteArray::number(255 - i) + "\\blue0;";
    b += "}{\\stylesheet";
    for (int i = 0; i < 1500; ++i) {
        b += "{\\s" + QByteArray::number(i) + "\\ql \\li0\\ri0\\sa200\\sl276\\slmult1\\widctlpar\\f" + QByteArray::number(i % 4000)
            + "\\fs22\\lang1049 \\sbasedon0 \\snext0 Style " + QByteArray::number(i) + ";}\r\n";
    }
    b += "}{\\info{\\author Bench}}{\\*\\shppict{\\pict\\pngblip\\picw100\\pich100 ";
    while (b.size() < 1000000)
        b += "89504e470d0a1a0a0000000d49484452000000640000006408060000007095e2540000000173524742\r\n";
    b += "}}\\pard\\plain\\f1\\fs30\\cf2 ";
    for (int i = 0; i < 8; ++i)
        b += "\\u1055\\'cf\\u1088\\'f0\\u1080\\'e8\\u1074\\'e2\\u1077\\'e5\\u1090\\'f2 {\\ul\\cf3 board} ";
    b += "\\par}";
    return b;
}

// Runs of 100 characters of changing colour and mode, a million characters
// unless told otherwise.
QByteArray MillionCharDocument(int runs = 10000)
{
    QByteArray b = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Courier New;}}"
                   "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green255\\blue0;\\red255\\green255\\blue0;}\\f0\\fs30 ";
    const QByteArray run = QByteArray("\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 ").repeated(10) + "abcdefghijklmnopqrstuvwxyzabcd";
    for (int i = 0; i < runs; ++i) {
        b += "\\cf" + QByteArray::number(1 + i % 3) + (i % 2 ? "\\ul " : "\\ulnone ");
        b += run;
    }
    b += "}";
    return b;
}

QString Write(const QString &name, const QByteArray &bytes)
{
    const QString path = BenchFile(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

void BM_LoadLargeHeaderRtf(benchmark::State &state)
{
    const QByteArray doc = LargeHeaderDocument();
    const QString path = Write(QStringLiteral("large.rtf"), doc);
    TRichEdit edit;
    for (auto _ : state)
        edit.Lines.LoadFromFile(path);
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
    state.counters["file_bytes"] = double(doc.size());
    state.counters["text_chars"] = edit.TextLength();
}
BENCHMARK(BM_LoadLargeHeaderRtf)->Unit(benchmark::kMillisecond);

void BM_ReadLargeHeaderRtf(benchmark::State &state)
{
    const QByteArray doc = LargeHeaderDocument();
    for (auto _ : state) {
        auto pieces = RtfReader::Read(std::string_view(doc.constData(), size_t(doc.size())));
        benchmark::DoNotOptimize(pieces);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * doc.size());
}
BENCHMARK(BM_ReadLargeHeaderRtf)->Unit(benchmark::kMillisecond);

void BM_LoadMillionChars(benchmark::State &state)
{
    const QString path = Write(QStringLiteral("million.rtf"), MillionCharDocument());
    TRichEdit edit;
    for (auto _ : state)
        edit.Lines.LoadFromFile(path);
    state.counters["text_chars"] = edit.TextLength();
}
BENCHMARK(BM_LoadMillionChars)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EncodeChars(benchmark::State &state)
{
    const QString path = Write(QStringLiteral("encode.rtf"), MillionCharDocument(int(state.range(0) / 100)));
    TRichEdit edit;
    edit.Lines.LoadFromFile(path);
    qsizetype size = 0;
    for (auto _ : state)
        size = WinToDos(AttrTxtToStr(edit)).size();
    state.counters["board_bytes"] = double(size);
    state.counters["text_chars"] = edit.TextLength();
}
// The encoding should cost in proportion to the text's length.
BENCHMARK(BM_EncodeChars)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(10000)->Arg(100000)->Arg(1000000);

} // namespace
