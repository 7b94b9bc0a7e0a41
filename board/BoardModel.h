#pragma once

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

// Which LED picture a dot shows.
enum TDot : std::uint8_t { dtOff, dtRed, dtGreen, dtYellow };

// What the board is doing, as a screen reader is told.
enum class TBoardActivity { Blank, Running, Stopped, Pausing };

// The board's rules, apart from any widget and any timer: the cells of the
// text loaded (FText, FAttr), the window of cells on the board (FWinText,
// FWinAttr), where the text stands (FColPhase, FNextChar), the blink phase
// and the rows that scrolling text has reached, and what a step, a blink and
// a pause tick do to them; from these, which dot is lit in which colour.
//
// TBoard runs one on its timers and draws it; TBoardSimulator runs one of
// its own on a simulated clock; a copy stepped ahead foretells the pictures
// to come. A text is loaded (Text() not empty) exactly while steps are due.
class TBoardModel
{
public:
    // A board of 100 x 10 dots, nothing loaded.
    TBoardModel();

    // Stops the animation as Reset does, when Value differs.
    void SetColumns(std::uint16_t Value);
    // Effects go on with the new height.
    void SetRows(std::uint16_t Value);

    // Loads the board string S and starts again from its first cell; a
    // string without cells leaves nothing loaded.
    void ShowText(const QByteArray &S);
    // Forgets the text; the window, phases and rows stay as they are.
    void Reset();

    // What a step does after its picture: the text one dot column further on
    // unless paused or stopped, the pause trigger, the scrolling rows.
    // Returns the seconds of a pause that begins with it, or 0.
    int StepTick();
    // The pause is over.
    void PauseTick();
    // The blink phase turns, and the scrolling rows start again.
    void BlinkTick();

    // The picture of the state as it stands, one dot for each of Columns x
    // Rows, column by column from the left and within a column from the top.
    void Dots(std::vector<TDot> &Result) const;
    std::vector<TDot> Dots() const;
    // A frame of Dots as one line per row: '.' off, 'R' 'G' 'Y' lit.
    static QList<QByteArray> FrameText(const std::vector<TDot> &Dots, int Columns, int Rows);

    TBoardActivity Activity() const;

    // 2 to the power n: the bit of row n + 1 in a glyph column of the font.
    static std::uint32_t RowMask(std::uint8_t n);

    std::uint16_t ColPhase() const { return FColPhase; }
    std::uint16_t NextChar() const { return FNextChar; }
    std::uint16_t Columns() const { return FColumns; }
    std::uint16_t Rows() const { return FRows; }
    const QByteArray &WinText() const { return FWinText; }
    const QByteArray &WinAttr() const { return FWinAttr; }
    const QByteArray &Text() const { return FText; }
    const QByteArray &Attr() const { return FAttr; }
    bool Paused() const { return FPaused; }
    bool Blink() const { return FBlink; }
    std::uint16_t UpRow() const { return FUpRow; }
    std::uint16_t DownRow() const { return FDownRow; }
    std::int32_t Speed() const { return FSpeed; }
    // Milliseconds between steps.
    int StepInterval() const { return 1000 / FSpeed; }

    // Halts the movement while effects go on; written from outside at any
    // time (the emulator controls), read at every step.
    bool FStopped = false;

private:
    // The cell at 1-based Position.
    static std::uint8_t At(const QByteArray &S, int Position) { return std::uint8_t(S.at(Position - 1)); }
    // The text one dot column further on.
    void Shift();
    TDot DotOf(std::uint8_t Char, std::uint8_t Attr, int GlyphColumn, int Row) const;

    std::uint16_t FColPhase = 0;
    std::uint16_t FNextChar = 0;
    std::uint16_t FColumns = 0;
    std::uint16_t FRows = 0;
    QByteArray FWinText;
    QByteArray FWinAttr;
    QByteArray FText;
    QByteArray FAttr;
    bool FPaused = false;
    bool FBlink = false;
    std::uint16_t FUpRow = 0;
    std::uint16_t FDownRow = 0;
    std::int32_t FSpeed = 40;
};
