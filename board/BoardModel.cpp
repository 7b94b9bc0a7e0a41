// The board's rules: the cells, the window, the motion and the effects, and
// the dots they light.
#include "board/BoardModel.h"

#include "board/BoardFormat.h"
#include "board/Matrix6x8.h"

#include <algorithm>

namespace {

constexpr int FontRows = 8;
// A pause cell carries the pause code as its attribute.
constexpr std::uint8_t PauseAttr = std::uint8_t(BoardFormat::PauseCode);

} // namespace

TBoardModel::TBoardModel() : FColumns(100), FRows(10), FUpRow(10), FDownRow(1)
{
}

void TBoardModel::SetColumns(std::uint16_t Value)
{
    if (Value == FColumns)
        return;
    FColumns = Value;
    Reset();
}

void TBoardModel::SetRows(std::uint16_t Value)
{
    FRows = Value;
}

void TBoardModel::Reset()
{
    FText.clear();
    FAttr.clear();
}

void TBoardModel::ShowText(const QByteArray &S)
{
    FText.clear();
    FAttr.clear();
    // A malformed string is shown, not refused: a switch takes any byte
    // below 32 after it as its code, a pause makes its blank cells whatever
    // its seconds byte, and a stray byte adds no cell.
    std::uint8_t a = 0;
    const auto blank = [this](int Attr) {
        FText.append(' ');
        FAttr.append(char(Attr));
    };
    BoardFormat::ReadItems(S, [&](const BoardFormat::TItem &item) {
        switch (item.Kind) {
        case BoardFormat::TItem::Character:
            FText.append(char(item.Value));
            FAttr.append(char(a));
            break;
        case BoardFormat::TItem::Switch:
            if (item.Value >= 0)
                a = std::uint8_t(item.Value);
            break;
        case BoardFormat::TItem::Pause:
            blank(PauseAttr);
            // A pause code in its place makes its own cell.
            if (item.Value >= 0 && item.Value != PauseAttr)
                blank(item.Value);
            break;
        case BoardFormat::TItem::Stray:
            break;
        }
    });

    FColPhase = 1;
    FNextChar = 1;
    // The two lead cells are never on the board; FWinAttr's serve the
    // pause trigger, which finds a pause cell and its seconds there.
    FWinText = "Ft";
    FWinAttr = "Fa";
    FPaused = false;
    if (FText.isEmpty())
        return;
    // More cells than the 16-bit index can count are not shown.
    if (FText.size() > 0xFFFF) {
        FText.truncate(0xFFFF);
        FAttr.truncate(0xFFFF);
    }
    const int windowCells = FColumns / 6 + 1;
    for (int i = 0; i < windowCells; ++i) {
        FWinText.append(FText.at(FNextChar - 1));
        FWinAttr.append(FAttr.at(FNextChar - 1));
        FNextChar = FNextChar < FText.size() ? FNextChar + 1 : 1;
    }
}

void TBoardModel::Shift()
{
    if (FColPhase < 6) {
        ++FColPhase;
        return;
    }
    FColPhase = 1;
    if (FText.isEmpty() || FWinText.isEmpty())
        return;
    if (FNextChar < 1 || FNextChar > FText.size())
        FNextChar = 1;
    FWinText.remove(0, 1);
    FWinAttr.remove(0, 1);
    FWinText.append(FText.at(FNextChar - 1));
    FWinAttr.append(FAttr.at(FNextChar - 1));
    FNextChar = FNextChar < FText.size() ? FNextChar + 1 : 1;
}

int TBoardModel::StepTick()
{
    if (!FPaused && !FStopped)
        Shift();

    // A pause cell has just reached position 1: the text after it stands at the left edge.
    int pause = 0;
    if (FWinAttr.size() >= 2 && At(FWinAttr, 1) == PauseAttr && FColPhase == 1 && !FPaused) {
        // A pause of 0 seconds ends at once: the text goes on at the next step.
        pause = At(FWinAttr, 2);
        FPaused = pause > 0;
    }

    if (FUpRow > 1)
        --FUpRow;
    if (FDownRow < FRows)
        ++FDownRow;
    return pause;
}

void TBoardModel::PauseTick()
{
    FPaused = false;
}

void TBoardModel::BlinkTick()
{
    FBlink = !FBlink;
    FUpRow = FRows;
    FDownRow = 1;
}

TBoardActivity TBoardModel::Activity() const
{
    if (FText.isEmpty())
        return TBoardActivity::Blank;
    // The user's stop wins over a pause that the text holds.
    if (FStopped)
        return TBoardActivity::Stopped;
    return FPaused ? TBoardActivity::Pausing : TBoardActivity::Running;
}

std::uint32_t TBoardModel::RowMask(std::uint8_t n)
{
    return n < 32 ? std::uint32_t(1) << n : 0;
}

TDot TBoardModel::DotOf(std::uint8_t Char, std::uint8_t Attr, int GlyphColumn, int Row) const
{
    // The font has 8 rows; rows below stay dark.
    if (Row > FontRows || (Font6x8[6 * Char + GlyphColumn] & RowMask(std::uint8_t(Row - 1))) != 0)
        return dtOff;
    using namespace BoardFormat;
    // Attributes past the codes (a pause cell's) light nothing.
    if (Attr > (ModeMask | ColorMask))
        return dtOff;
    bool on = true;
    switch (ModeOf(Attr)) {
    case Steady:
        break;
    case Flash:
        on = FBlink;
        break;
    case ScrollUp:
        on = FBlink ? Row >= FUpRow : Row < FUpRow;
        break;
    case ScrollDown:
        on = FBlink ? Row < FDownRow : Row >= FDownRow;
        break;
    }
    if (!on)
        return dtOff;
    switch (ColorOf(Attr)) {
    case Green:
        return dtGreen;
    case Yellow:
        return dtYellow;
    default:
        // Colour index 0 belongs to text before any attribute switch: steady
        // red, the editor's default colour.
        return dtRed;
    }
}

void TBoardModel::Dots(std::vector<TDot> &Result) const
{
    const std::size_t rows = FRows;
    Result.resize(std::size_t(FColumns) * rows);
    const int windowLength = int(std::min(FWinText.size(), FWinAttr.size()));
    // Each column shows the same window cell and glyph column in every row.
    for (int c = 1; c <= FColumns; ++c) {
        const int v = (c - 1) + (FColPhase - 1);
        const int q = 3 + v / 6;
        TDot *column = Result.data() + std::size_t(c - 1) * rows;
        // Columns that map past the window (a count not a multiple of 6) stay dark.
        if (FColPhase < 1 || q > windowLength) {
            std::fill(column, column + rows, dtOff);
            continue;
        }
        const std::uint8_t ch = At(FWinText, q);
        const std::uint8_t attr = At(FWinAttr, q);
        for (int r = 1; r <= FRows; ++r)
            column[r - 1] = DotOf(ch, attr, v % 6, r);
    }
}

std::vector<TDot> TBoardModel::Dots() const
{
    std::vector<TDot> dots;
    Dots(dots);
    return dots;
}

QList<QByteArray> TBoardModel::FrameText(const std::vector<TDot> &Dots, int Columns, int Rows)
{
    static constexpr char Letters[] = {'.', 'R', 'G', 'Y'};
    QList<QByteArray> lines;
    const bool whole = Columns >= 0 && Rows >= 0 && Dots.size() == std::size_t(Columns) * std::size_t(Rows);
    for (int r = 0; r < Rows; ++r) {
        QByteArray line(std::max(Columns, 0), '.');
        for (int c = 0; whole && c < Columns; ++c)
            line[c] = Letters[Dots[std::size_t(c) * Rows + r] & 3];
        lines.append(line);
    }
    return lines;
}
