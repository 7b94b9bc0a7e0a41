// The whole way a file takes: bytes -> the field's loader (RTF or plain text)
// -> the encoder -> code page 866 -> the board, run for a few steps on a
// simulated clock. Beyond the sanitizers' checks it asserts
// the board string's grammar, which the board and the physical board rely on,
// and that the board stays inside its text.
#include "board/Board.h"
#include "board/BoardSimulator.h"
#include "editor/Encoder.h"
#include "text/Exceptions.h"
#include "platform/controls/RichEdit.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct TWorld
{
    QTemporaryDir Dir;
    QString Path = Dir.filePath(QStringLiteral("input"));
    QWidget Owner;
    TRichEdit Edit;
    TBoard *Board = new TBoard(&Owner);

    TWorld()
    {
        Board->SetColumns(126);
        Board->SetRows(8);
        Board->SetDotSize(3);
    }
};

TWorld *World = nullptr;

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// Characters 0x20..0xFF, attribute switches 0x10 with a code 1..15, pauses
// 0x11 with seconds 0..9; nothing else.
void CheckBoardString(const QByteArray &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= BoardFormat::FirstChar)
            continue;
        Check(i + 1 < s.size());
        const auto v = static_cast<unsigned char>(s[++i]);
        if (b == static_cast<unsigned char>(AttrSwitch))
            Check(v >= 1 && v <= 15);
        else
            Check(b == static_cast<unsigned char>(PauseCode) && v <= 9);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    World = new TWorld;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        QFile f(World->Path);
        Check(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    TRichEdit &edit = World->Edit;
    try {
        edit.Lines.LoadFromFile(World->Path);
    } catch (const Exception &) {
        return 0; // refused as a whole, the field as it was
    }

    QByteArray s;
    try {
        s = AttrTxtToStr(edit);
    } catch (const EConvertError &) {
        return 0; // a pause marker without its digit
    }
    const QByteArray t = WinToDos(s);
    Check(t.size() == s.size());
    CheckBoardString(t);

    // The board's rules on a simulated clock, each step drawn by the board
    // as it draws its own.
    TBoard &board = *World->Board;
    TBoardSimulator sim(board.Model().Columns(), board.Model().Rows(), board.DotSize());
    sim.ShowText(t);
    for (int i = 0; i < 48; ++i) {
        sim.Step();
        board.Paint();
        board.ShowDots(sim.Dots());
    }
    const TBoardModel &model = sim.Model();
    Check(model.Text().size() == model.Attr().size());
    Check(model.WinText().size() == model.WinAttr().size());
    if (!model.Text().isEmpty())
        Check(model.NextChar() >= 1 && model.NextChar() <= model.Text().size());
    Check(board.Image().size() == QSize(126 * 3, 8 * 3));
    sim.Reset();
    return 0;
}
