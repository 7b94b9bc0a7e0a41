// The widget, its timers and the animation: what moves the text and when.
// Drawing the picture is in BoardRender.cpp.
#include "board/Board.h"

#include "board/BoardAccessible.h"
#include "board/BoardFormat.h"
#include "platform/RxTimer.h"
#include "platform/controls/ImageSurface.h"

#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

constexpr int BlinkInterval = 500;
// A pause cell carries the pause code as its attribute.
constexpr std::uint8_t PauseAttr = std::uint8_t(BoardFormat::PauseCode);

} // namespace

TBoard::TBoard(QWidget *AOwner) : QWidget(AOwner)
{
    InstallBoardAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    FColumns = 100;
    FRows = 10;
    FDotSize = DefaultDotSize;
    ResizeImage();
    // The pictures as they stand may be another board's size.
    if (OffDot.width() == FDotSize && OffDot.devicePixelRatio() == 1)
        TakeDots();
    else
        MakeDots();
    DrawBlank();
    FSpeed = 40;

    FStepTimer = new TRxTimer(this);
    FStepTimer->SetEnabled(false);
    FStepTimer->SetOnTimer([this](QObject *Sender) { StepTimerTick(Sender); });
    FStepTimer->SetInterval(1000 / FSpeed);

    FPauseTimer = new QTimer(this);
    FPauseTimer->setTimerType(Qt::PreciseTimer);
    FPauseTimer->stop();
    connect(FPauseTimer, &QTimer::timeout, this, [this] { PauseTimerTick(FPauseTimer); });
    FPaused = false;

    FBlinkTimer = new QTimer(this);
    FBlinkTimer->setTimerType(Qt::PreciseTimer);
    FBlinkTimer->stop();
    FBlinkTimer->setInterval(BlinkInterval);
    connect(FBlinkTimer, &QTimer::timeout, this, [this] { BlinkTimerTick(FBlinkTimer); });

    FBlink = false;
    FUpRow = FRows;
    FDownRow = 1;
    Reset();
}

TBoard::~TBoard()
{
    // The surface goes with the widgets after the board's own members.
    if (FSurface)
        FSurface->SetAhead(nullptr);
    // Each timer stopped and unhooked before it goes, so that no tick reaches
    // a board that is being destroyed.
    FStepTimer->SetEnabled(false);
    FStepTimer->SetOnTimer(nullptr);
    delete FStepTimer;
    for (QTimer *timer : {FPauseTimer, FBlinkTimer}) {
        timer->stop();
        timer->disconnect(this);
        delete timer;
    }
}

void TBoard::SetColumns(std::uint16_t Value)
{
    if (Value == FColumns)
        return;
    FColumns = Value;
    ResizeImage();
    Reset();
}

void TBoard::SetRows(std::uint16_t Value)
{
    if (Value == FRows)
        return;
    FRows = Value;
    ResizeImage();
    DrawBlank();
}

void TBoard::SetDotSize(std::int32_t Value)
{
    if (Value == FDotSize)
        return;
    FDotSize = Value;
    ResizeImage();
    MakeDots();
    DrawBlank();
}

void TBoard::SetPixelRatio(int Value)
{
    Value = std::max(Value, 1);
    if (Value == FPixelRatio)
        return;
    FPixelRatio = Value;
    ResizeImage();
    MakeDots();
    DrawBlank();
}

int TBoard::PixelRatioFor(qreal DevicePixelRatio)
{
    return std::max(1, qRound(DevicePixelRatio));
}

void TBoard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FSurface && TImageSurface::Wanted()) {
        FSurface = TImageSurface::Embed(FImage, this);
        FSurface->SetAhead([this](uchar *Bits, qsizetype Stride, int Max) {
            return RenderAhead(Bits, Stride, std::min(Max, StepsBeforeTick()));
        });
    }
    FollowScreen();
    // A window moved to a screen of another density shows the board there
    // at that screen's ratio.
    if (QWindow *w = window()->windowHandle())
        connect(w, &QWindow::screenChanged, this, &TBoard::FollowScreen, Qt::UniqueConnection);
}

void TBoard::FollowScreen()
{
    const QWindow *w = window()->windowHandle();
    SetPixelRatio(PixelRatioFor(w ? w->devicePixelRatio() : devicePixelRatioF()));
}

void TBoard::Reset()
{
    FStepTimer->SetEnabled(false);
    FPauseTimer->stop();
    FText.clear();
    FAttr.clear();
    DrawBlank();
    FollowBoardActivity(this);
}

void TBoard::ShowText(const QByteArray &S)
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
    FWinText = "Ft";
    FWinAttr = "Fa";
    FPaused = false;
    if (FText.isEmpty()) {
        // Nothing to show: blank and idle until a text with cells comes.
        Reset();
        return;
    }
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
    if (!FBlinkTimer->isActive())
        FBlinkTimer->start();
    FStepTimer->SetEnabled(true);
    FollowBoardActivity(this);
}

void TBoard::Shift(TMotion &M, const QByteArray &Text, const QByteArray &Attr)
{
    if (M.ColPhase < 6) {
        ++M.ColPhase;
        return;
    }
    M.ColPhase = 1;
    if (Text.isEmpty() || M.WinText.isEmpty())
        return;
    if (M.NextChar < 1 || M.NextChar > Text.size())
        M.NextChar = 1;
    M.WinText.remove(0, 1);
    M.WinAttr.remove(0, 1);
    M.WinText.append(Text.at(M.NextChar - 1));
    M.WinAttr.append(Attr.at(M.NextChar - 1));
    M.NextChar = M.NextChar < Text.size() ? M.NextChar + 1 : 1;
}

int TBoard::Advance(TMotion &M) const
{
    if (!M.Paused && !FStopped)
        Shift(M, FText, FAttr);

    // A pause cell has just reached position 1: the text after it stands at the left edge.
    int pause = 0;
    if (M.WinAttr.size() >= 2 && At(M.WinAttr, 1) == PauseAttr && M.ColPhase == 1 && !M.Paused) {
        // A pause of 0 seconds ends at once: the text goes on at the next step.
        pause = At(M.WinAttr, 2);
        M.Paused = pause > 0;
    }

    if (M.UpRow > 1)
        --M.UpRow;
    if (M.DownRow < FRows)
        ++M.DownRow;
    return pause;
}

void TBoard::StepTimerTick(QObject *Sender)
{
    Q_UNUSED(Sender);
    Paint();
    Render();
    TMotion motion = TakeMotion();
    const int seconds = Advance(motion);
    SetMotion(std::move(motion));
    if (seconds > 0) {
        const int interval = seconds * 1000;
        if (FPauseTimer->interval() != interval)
            FPauseTimer->setInterval(interval);
        if (!FPauseTimer->isActive())
            FPauseTimer->start();
    }
    // FStopped is written from outside the board: a step sees its change.
    FollowBoardActivity(this);
}

TBoard::TMotion TBoard::TakeMotion()
{
    return {FColPhase, FNextChar, std::move(FWinText), std::move(FWinAttr), FPaused, FUpRow, FDownRow};
}

void TBoard::SetMotion(TMotion &&M)
{
    FColPhase = M.ColPhase;
    FNextChar = M.NextChar;
    FWinText = std::move(M.WinText);
    FWinAttr = std::move(M.WinAttr);
    FPaused = M.Paused;
    FUpRow = M.UpRow;
    FDownRow = M.DownRow;
}

int TBoard::StepsBeforeTick() const
{
    const int interval = FStepTimer->Interval();
    if (!FStepTimer->Enabled() || interval <= 0)
        return 0;
    // The next step may be as much as a whole interval away: only the steps
    // due before the tick even then count.
    int steps = std::numeric_limits<int>::max();
    for (const QTimer *timer : {FBlinkTimer, FPauseTimer})
        if (timer->isActive())
            steps = std::min(steps, std::max(timer->remainingTime() - 1, 0) / interval);
    return steps;
}

void TBoard::PauseTimerTick(QObject *Sender)
{
    Q_UNUSED(Sender);
    FPauseTimer->stop();
    FPaused = false;
    FollowBoardActivity(this);
}

void TBoard::BlinkTimerTick(QObject *Sender)
{
    Q_UNUSED(Sender);
    FBlink = !FBlink;
    FUpRow = FRows;
    FDownRow = 1;
}
