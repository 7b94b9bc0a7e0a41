#pragma once

#include "board/core/BoardCore.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <vector>

// What the board is doing, as a screen reader is told.
enum class TBoardActivity { Blank, Running, Stopped, Pausing };

// The board's rules for the desktop: the core that the firmware runs too
// (board/core/BoardCore.h), with the board string and the window kept in
// Qt's and the standard library's containers, and the cells of the text
// loaded (Text, Attr) for those who look at them.
//
// TBoard runs one on its timers and draws it; TBoardSimulator runs one of
// its own on a simulated clock; a copy stepped ahead foretells the pictures
// to come. A text is loaded (Text() not empty) exactly while steps are due.
class TBoardModel
{
public:
    // A board of 100 x 10 dots, nothing loaded.
    TBoardModel();
    TBoardModel(const TBoardModel &Other);
    TBoardModel &operator=(const TBoardModel &Other);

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
    int StepTick() { return FCore.StepTick(); }
    // The pause is over.
    void PauseTick() { FCore.PauseTick(); }
    // The blink phase turns, and the scrolling rows start again.
    void BlinkTick() { FCore.BlinkTick(); }

    // The picture of the state as it stands, one dot for each of Columns x
    // Rows, column by column from the left and within a column from the top.
    void Dots(std::vector<TDot> &Result) const;
    std::vector<TDot> Dots() const;
    // A frame of Dots as one line per row: '.' off, 'R' 'G' 'Y' lit.
    static QList<QByteArray> FrameText(const std::vector<TDot> &Dots, int Columns, int Rows);

    TBoardActivity Activity() const;

    const TBoardCore &Core() const { return FCore; }
    std::uint16_t ColPhase() const { return FCore.FColPhase; }
    std::uint16_t NextChar() const { return FCore.NextChar(); }
    std::uint16_t Columns() const { return FCore.FColumns; }
    std::uint16_t Rows() const { return FCore.FRows; }
    QByteArray WinText() const;
    QByteArray WinAttr() const;
    const QByteArray &Text() const { return FText; }
    const QByteArray &Attr() const { return FAttr; }
    bool Paused() const { return FCore.FPaused; }
    bool Blink() const { return FCore.FBlink; }
    std::uint16_t UpRow() const { return FCore.FUpRow; }
    std::uint16_t DownRow() const { return FCore.FDownRow; }
    std::int32_t Speed() const { return FCore.FSpeed; }
    // Milliseconds between steps.
    int StepInterval() const { return BoardRules::StepInterval; }

private:
    TBoardCore FCore;

public:
    // Halts the movement while effects go on; written from outside at any
    // time (the emulator controls), read at every step. The core's own.
    bool &FStopped = FCore.FStopped;

private:
    // Gives the core window storage for the columns; it never shrinks, so
    // that a window kept from a wider board stays whole.
    void FitWindow();
    // The core's pointers into this model's own storage, after a copy.
    void Rebind();

    // The board string loaded, which the core reads its cells from.
    QByteArray FString;
    QByteArray FText;
    QByteArray FAttr;
    std::vector<std::uint8_t> FWinTextStore;
    std::vector<std::uint8_t> FWinAttrStore;
};
