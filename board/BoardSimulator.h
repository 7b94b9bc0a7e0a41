#pragma once

#include "board/BoardModel.h"
#include "board/BoardPicture.h"

#include <QByteArray>
#include <QImage>
#include <QList>

#include <cstdint>
#include <vector>

// Runs a board model of its own on a simulated clock, so that every frame is
// the same on every machine: the tests and the command line use it.
//
// It keeps the three timers of a board as a board sets them, and runs their
// ticks itself. Time starts at 0 ms. A step is due every step interval from
// the moment the step timer was enabled, a blink tick every 500 ms from the
// moment the blink timer was started, and the pause tick its interval after
// the pause began. Ticks due at the same instant run blink first, then
// pause, then step. A tick takes no simulated time.
//
// Frame k is what step k rendered, before it moved the text: its dots come
// from the model, and its picture is drawn from them as a board draws its own.
class TBoardSimulator
{
public:
    // A board of Columns x Rows dots of DotSize pixels, with Ratio device
    // pixels per pixel, set up in the order the main window sets up its board.
    TBoardSimulator(std::uint16_t Columns, std::uint16_t Rows, std::int32_t DotSize, int Ratio = 1);

    // The model as it stands. FStopped may be written through it; texts go
    // through ShowText and Reset, so that the clock hears of them.
    const TBoardModel &Model() const { return FModel; }
    TBoardModel &Model() { return FModel; }
    std::int64_t Now() const { return FNow; }
    // Steps run so far.
    int Steps() const { return FSteps; }

    void ShowText(const QByteArray &S);
    void Reset();

    // Moves the clock to the next step instant (one step interval ahead when
    // the board is idle), running the blink and pause ticks due until then,
    // and runs the step if the step timer is enabled. Returns whether it ran.
    bool Step();
    // Runs everything due within the next Milliseconds.
    void Run(std::int64_t Milliseconds);

    // The timers as a board running the model would have them.
    bool StepTimerEnabled() const { return FStep.Active; }
    bool PauseTimerActive() const { return FPause.Active; }
    int PauseTimerInterval() const { return FPause.Interval; }
    bool BlinkTimerActive() const { return FBlink.Active; }

    // The frame: blank until the first step, and after Reset.
    const std::vector<TDot> &Dots() const { return FDots; }
    const QImage &Frame() const { return FPicture.Image(); }
    const TBoardPicture &Picture() const { return FPicture; }
    // The frame as one line per row of dots: '.' off, 'R' 'G' 'Y' lit.
    QList<QByteArray> FrameText() const;

private:
    struct TTimer {
        bool Active = false;
        int Interval = 0;
        std::int64_t Due = 0;
    };
    // As a message-loop timer starts: afresh, unless running at that interval.
    void Start(TTimer &Timer, int Interval);
    // Runs the blink and pause ticks due at or before Until, in order.
    void RunTicksUntil(std::int64_t Until);
    void Blank();

    TBoardModel FModel;
    TBoardPicture FPicture;
    std::vector<TDot> FDots;
    std::int64_t FNow = 0;
    int FSteps = 0;
    TTimer FStep;
    TTimer FPause;
    TTimer FBlink;
};
