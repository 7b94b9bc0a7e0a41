#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <optional>

class TBoard;

// Runs a board on a simulated clock, so that every frame is the same on
// every machine: the tests and the command line use it.
//
// While it exists the board's own timers stay as the board sets them but
// never fire; the simulator calls the three handlers itself. Time starts at
// 0 ms. A step is due every step interval from the moment the step timer was
// enabled, a blink tick every 500 ms from the moment the blink timer was
// started, and the pause tick its interval after the pause began. Ticks due
// at the same instant run blink first, then pause, then step. A handler takes
// no simulated time.
//
// Frame k is the picture that step k rendered, before it moved the text.
class TBoardSimulator
{
public:
    explicit TBoardSimulator(TBoard &Board);
    // Hands the clock back to the board's real timers, if the board is still there.
    ~TBoardSimulator();
    TBoardSimulator(const TBoardSimulator &) = delete;
    TBoardSimulator &operator=(const TBoardSimulator &) = delete;

    TBoard &Board() const { return FBoard; }
    std::int64_t Now() const { return FNow; }
    // Steps run so far.
    int Steps() const { return FSteps; }

    void ShowText(const QByteArray &S);
    void Reset();
    // Takes notice of timers that calls on the board itself started or stopped.
    void Sync();

    // Moves the clock to the next step instant (one step interval ahead when
    // the board is idle), running the blink and pause ticks due until then,
    // and runs the step if the step timer is enabled. Returns whether it ran.
    bool Step();
    // Runs everything due within the next Milliseconds.
    void Run(std::int64_t Milliseconds);

    QImage Frame() const;
    // The frame as one line per row of dots: '.' off, 'R' 'G' 'Y' lit, '?' a
    // square that is none of the dot pictures.
    QList<QByteArray> FrameText() const;
    static QList<QByteArray> FrameText(const QImage &Image, int Columns, int Rows, int DotSize);

private:
    struct TTimerState {
        bool active = false;
        int interval = 0;
        std::optional<std::int64_t> due;
    };

    void Observe(TTimerState &State, bool Active, int Interval);
    // Runs the blink and pause ticks due at or before Until, in order.
    void RunTicksUntil(std::int64_t Until);

    TBoard &FBoard;
    QPointer<TBoard> FBoardAlive;
    QObject *FTimerBlocker;
    std::int64_t FNow = 0;
    int FSteps = 0;
    TTimerState FStep;
    TTimerState FPause;
    TTimerState FBlink;
};
