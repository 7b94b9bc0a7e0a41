// The widget around the board's model: its timers, its picture and the
// surface that shows it.
#include "board/Board.h"

#include "board/BoardAccessible.h"
#include "platform/RxTimer.h"
#include "platform/surface/ImageSurface.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace {

using BoardRules::BlinkInterval;

QAccessibleInterface *BoardFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TBoard::staticMetaObject.className()))
        if (auto *board = qobject_cast<TBoard *>(object))
            return new TBoardAccessible(board, [board] { return board->Model().Activity(); });
    return nullptr;
}

// Hands Qt's accessibility the board's interface, once.
void InstallBoardAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(BoardFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

TBoard::TBoard(QWidget *AOwner) : QWidget(AOwner)
{
    InstallBoardAccessibility();
    setAttribute(Qt::WA_OpaquePaintEvent);
    FDotSize = DefaultDotSize;
    Resize();
    // The pictures as they stand may be another board's size.
    if (OffDot.width() == FDotSize && OffDot.devicePixelRatio() == 1)
        FPicture.SetDots(OffDot, RedDot, GreenDot, YellowDot);
    else
        MakeDots();
    DrawBlank();

    FStepTimer = new TRxTimer(this);
    FStepTimer->SetEnabled(false);
    FStepTimer->SetOnTimer([this](QObject *Sender) { StepTimerTick(Sender); });
    FStepTimer->SetInterval(FModel.StepInterval());

    FPauseTimer = new QTimer(this);
    FPauseTimer->setTimerType(Qt::PreciseTimer);
    FPauseTimer->stop();
    connect(FPauseTimer, &QTimer::timeout, this, [this] { PauseTimerTick(FPauseTimer); });

    FBlinkTimer = new QTimer(this);
    FBlinkTimer->setTimerType(Qt::PreciseTimer);
    FBlinkTimer->stop();
    FBlinkTimer->setInterval(BlinkInterval);
    connect(FBlinkTimer, &QTimer::timeout, this, [this] { BlinkTimerTick(FBlinkTimer); });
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
    if (Value == FModel.Columns())
        return;
    FModel.SetColumns(Value);
    Resize();
    Reset();
}

void TBoard::SetRows(std::uint16_t Value)
{
    if (Value == FModel.Rows())
        return;
    FModel.SetRows(Value);
    Resize();
    DrawBlank();
}

void TBoard::SetDotSize(std::int32_t Value)
{
    if (Value == FDotSize)
        return;
    FDotSize = Value;
    Resize();
    MakeDots();
    DrawBlank();
}

void TBoard::SetPixelRatio(int Value)
{
    Value = std::max(Value, 1);
    if (Value == FPixelRatio)
        return;
    FPixelRatio = Value;
    Resize();
    MakeDots();
    DrawBlank();
}

int TBoard::PixelRatioFor(qreal DevicePixelRatio)
{
    return std::max(1, qRound(DevicePixelRatio));
}

void TBoard::Resize()
{
    setFixedSize(TBoardPicture::PixelLength(FModel.Columns(), FDotSize),
                 TBoardPicture::PixelLength(FModel.Rows(), FDotSize));
    FPicture.SetGeometry(FModel.Columns(), FModel.Rows(), FDotSize, FPixelRatio);
    FRepaintAll = true;
}

void TBoard::MakeDots()
{
    MakeDotImages(OffDot, RedDot, GreenDot, YellowDot, FDotSize, FPixelRatio);
    FPicture.SetDots(OffDot, RedDot, GreenDot, YellowDot);
}

void TBoard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FSurface && TImageSurface::Wanted()) {
        FSurface = TImageSurface::Embed(FPicture.Image(), this);
        FSurface->SetAhead([this](uchar *Bits, qsizetype Stride, int Max) { return RenderAhead(Bits, Stride, Max); });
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
    FModel.Reset();
    DrawBlank();
    FollowBoardActivity(this);
}

void TBoard::DrawBlank()
{
    FPicture.DrawBlank();
    FRepaintAll = true;
    Paint();
}

void TBoard::Paint()
{
    // The picture is shown as soon as the step has returned: with a real
    // display server the copy waits for the server, and that wait must not
    // lengthen the step. A step's own changes are already on their way
    // (ShowDots); only a picture changed otherwise is shown in full.
    if (!FSurface)
        update();
    else if (FRepaintAll)
        FSurface->Show();
    FRepaintAll = false;
    emit Painted();
}

void TBoard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // At the picture's own ratio: one device pixel for each of its pixels on
    // a screen of that ratio.
    painter.drawImage(QPointF(0, 0), FPicture.Image());
}

void TBoard::ShowText(const QByteArray &S)
{
    FModel.ShowText(S);
    if (FModel.Text().isEmpty()) {
        // Nothing to show: blank and idle until a text with cells comes.
        Reset();
        return;
    }
    if (!FBlinkTimer->isActive())
        FBlinkTimer->start();
    FStepTimer->SetEnabled(true);
    FollowBoardActivity(this);
}

void TBoard::ShowDots(const std::vector<TDot> &Dots)
{
    // Without a surface the widget repaints all of the picture after each Paint.
    QRegion changed;
    const bool moved = FPicture.Draw(Dots, FSurface ? &changed : nullptr);
    if (FSurface && (moved || !changed.isEmpty()))
        FSurface->ShowMoved(moved ? -FDotSize : 0, changed);
}

void TBoard::StepTimerTick(QObject *Sender)
{
    Q_UNUSED(Sender);
    Paint();
    FModel.Dots(FNextDots);
    ShowDots(FNextDots);
    const int seconds = FModel.StepTick();
    if (seconds > 0) {
        const int interval = seconds * BoardRules::PauseSecond;
        if (FPauseTimer->interval() != interval)
            FPauseTimer->setInterval(interval);
        if (!FPauseTimer->isActive())
            FPauseTimer->start();
    }
    // FStopped is written from outside the board: a step sees its change.
    FollowBoardActivity(this);
}

void TBoard::PauseTimerTick(QObject *Sender)
{
    Q_UNUSED(Sender);
    FPauseTimer->stop();
    FModel.PauseTick();
    FollowBoardActivity(this);
}

void TBoard::BlinkTimerTick(QObject *Sender)
{
    Q_UNUSED(Sender);
    FModel.BlinkTick();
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

int TBoard::RenderAhead(uchar *Bits, qsizetype Stride, int Max) const
{
    return FPicture.RenderAhead(FModel, Bits, Stride, std::min(Max, StepsBeforeTick()));
}
