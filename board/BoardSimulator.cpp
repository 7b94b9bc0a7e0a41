#include "board/BoardSimulator.h"

#include "board/Board.h"
#include "platform/RxTimer.h"

#include <QEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// Swallows the timer events of the board's message-loop timers, which stay
// active (so their state is what the board set) but never fire.
class TTimerEventBlocker : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

constexpr int IdleStep = 25;

} // namespace

TBoardSimulator::TBoardSimulator(TBoard &Board)
    : FBoard(Board), FBoardAlive(&Board), FTimerBlocker(new TTimerEventBlocker)
{
    for (QTimer *timer : FBoard.FStepTimer->findChildren<QTimer *>())
        timer->installEventFilter(FTimerBlocker);
    FBoard.FPauseTimer->installEventFilter(FTimerBlocker);
    FBoard.FBlinkTimer->installEventFilter(FTimerBlocker);
    Sync();
}

TBoardSimulator::~TBoardSimulator()
{
    if (!FBoardAlive) {
        delete FTimerBlocker;
        return;
    }
    FBoard.FPauseTimer->removeEventFilter(FTimerBlocker);
    FBoard.FBlinkTimer->removeEventFilter(FTimerBlocker);
    for (QTimer *timer : FBoard.FStepTimer->findChildren<QTimer *>())
        timer->removeEventFilter(FTimerBlocker);
    delete FTimerBlocker;
}

void TBoardSimulator::ShowText(const QByteArray &S)
{
    FBoard.ShowText(S);
    Sync();
}

void TBoardSimulator::Reset()
{
    FBoard.Reset();
    Sync();
}

void TBoardSimulator::Observe(TTimerState &State, bool Active, int Interval)
{
    // A timer that starts, or changes its interval while running, times its
    // interval afresh from now.
    if (Active && (!State.active || Interval != State.interval))
        State.due = FNow + Interval;
    else if (!Active)
        State.due.reset();
    State.active = Active;
    State.interval = Interval;
}

void TBoardSimulator::Sync()
{
    Observe(FStep, FBoard.FStepTimer->Enabled() && FBoard.FStepTimer->Interval() > 0,
            FBoard.FStepTimer->Interval());
    Observe(FPause, FBoard.FPauseTimer->isActive(), FBoard.FPauseTimer->interval());
    Observe(FBlink, FBoard.FBlinkTimer->isActive(), FBoard.FBlinkTimer->interval());
}

void TBoardSimulator::RunTicksUntil(std::int64_t Until)
{
    for (;;) {
        const bool blinkDue = FBlink.due && *FBlink.due <= Until;
        const bool pauseDue = FPause.due && *FPause.due <= Until;
        if (!blinkDue && !pauseDue)
            return;
        // The earlier first; at the same instant blink before pause.
        if (blinkDue && (!pauseDue || *FBlink.due <= *FPause.due)) {
            FNow = *FBlink.due;
            FBlink.due = FNow + FBlink.interval;
            FBoard.BlinkTimerTick(FBoard.FBlinkTimer);
        } else {
            FNow = *FPause.due;
            FPause.due = FNow + FPause.interval;
            FBoard.PauseTimerTick(FBoard.FPauseTimer);
        }
        Sync();
    }
}

bool TBoardSimulator::Step()
{
    const std::int64_t target = FStep.due ? *FStep.due : FNow + IdleStep;
    RunTicksUntil(target);
    FNow = target;
    if (!FStep.due || *FStep.due != target)
        return false;
    FStep.due = target + FStep.interval;
    FBoard.StepTimerTick(FBoard.FStepTimer);
    ++FSteps;
    Sync();
    return true;
}

void TBoardSimulator::Run(std::int64_t Milliseconds)
{
    const std::int64_t end = FNow + Milliseconds;
    while (FStep.due && *FStep.due <= end)
        Step();
    RunTicksUntil(end);
    FNow = end;
}

QImage TBoardSimulator::Frame() const
{
    return FBoard.FImage;
}

QList<QByteArray> TBoardSimulator::FrameText() const
{
    return FrameText(FBoard.FImage, FBoard.FColumns, FBoard.FRows, FBoard.FDotSize);
}

QList<QByteArray> TBoardSimulator::FrameText(const QImage &Image, int Columns, int Rows, int DotSize)
{
    const struct {
        const QImage *dot;
        char letter;
    } dots[] = {{&OffDot, '.'}, {&RedDot, 'R'}, {&GreenDot, 'G'}, {&YellowDot, 'Y'}};
    const QImage image = Image.convertToFormat(QImage::Format_RGB32);
    // A picture made for a high-density screen has that many device pixels
    // for each pixel of a dot.
    const int size = DotSize * std::max(1, qRound(Image.devicePixelRatio()));

    auto matches = [&](const QImage &dot, int x, int y) {
        if (dot.width() != size || dot.height() != size || x + size > image.width()
            || y + size > image.height())
            return false;
        for (int line = 0; line < size; ++line) {
            const uchar *shown = image.constScanLine(y + line) + x * 4;
            if (std::memcmp(shown, dot.constScanLine(line), size_t(size) * 4) != 0)
                return false;
        }
        return true;
    };

    QList<QByteArray> lines;
    for (int r = 0; r < Rows; ++r) {
        QByteArray line(Columns, '?');
        for (int c = 0; c < Columns && DotSize > 0; ++c)
            for (const auto &d : dots)
                if (matches(*d.dot, c * size, r * size)) {
                    line[c] = d.letter;
                    break;
                }
        lines.append(line);
    }
    return lines;
}
