#include "board/Board.h"

#include "board/BoardAccessible.h"
#include "board/BoardFormat.h"

#include "board/Matrix6x8.h"
#include "platform/RxTimer.h"
#include "platform/controls/ImageSurface.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

QImage OffDot;
QImage RedDot;
QImage GreenDot;
QImage YellowDot;

namespace {

constexpr int DefaultDotSize = 5;
constexpr int BlinkInterval = 500;
constexpr int FontRows = 8;
// A pause cell carries the pause code as its attribute.
constexpr std::uint8_t PauseAttr = std::uint8_t(BoardFormat::PauseCode);

const bool DotsMade = [] {
    MakeDotImage(RedDot, DefaultDotSize, clRed);
    MakeDotImage(GreenDot, DefaultDotSize, clLime);
    MakeDotImage(YellowDot, DefaultDotSize, clYellow);
    MakeDotImage(OffDot, DefaultDotSize, clGray);
    return true;
}();

// Pixels of Count dots of Size, kept within what a widget can be.
int PixelLength(int Count, std::int32_t Size)
{
    const qint64 length = qint64(Count) * qint64(std::max<std::int32_t>(Size, 0));
    return int(std::min<qint64>(length, QWIDGETSIZE_MAX));
}

std::uint8_t At(const QByteArray &s, int position)
{
    return std::uint8_t(s.at(position - 1));
}

} // namespace

void MakeDotImage(QImage &Picture, int Size, TColor Color, int Ratio)
{
    Ratio = std::max(Ratio, 1);
    const qint64 pixels = qint64(Size) * Ratio;
    if (Size <= 0 || pixels > QWIDGETSIZE_MAX) {
        Picture = QImage();
        return;
    }
    Picture = QImage(int(pixels), int(pixels), QImage::Format_RGB32);
    if (Picture.isNull())
        return;
    Picture.fill(Qt::black);
    {
        QPainter painter(&Picture);
        // Bounds L..R with R exclusive; a 1-pixel pen covers width + 1 pixels.
        const int l = Size / 5;
        const int r = Size - Size / 5 + 1;
        if (Ratio == 1) {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(ColorToQColor(Color));
            painter.drawEllipse(QRect(l, l, r - l - 1, r - l - 1));
        } else {
            // The lit part of that picture, the disc inside its one-pixel
            // black rim, drawn round and smooth on the finer grid; the rim
            // and the ground stay black.
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(Ratio, Ratio);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ColorToQColor(Color));
            painter.drawEllipse(QRectF(l + 1, l + 1, r - l - 2, r - l - 2));
        }
    }
    Picture.setDevicePixelRatio(Ratio);
}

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

void TBoard::MakeDots()
{
    MakeDotImage(RedDot, FDotSize, clRed, FPixelRatio);
    MakeDotImage(GreenDot, FDotSize, clLime, FPixelRatio);
    MakeDotImage(YellowDot, FDotSize, clYellow, FPixelRatio);
    MakeDotImage(OffDot, FDotSize, clGray, FPixelRatio);
    TakeDots();
}

void TBoard::TakeDots()
{
    // Shared copies: the next board that re-makes the pictures for its own
    // dot size gives them new images and leaves these as they are.
    FOffDot = OffDot;
    FRedDot = RedDot;
    FGreenDot = GreenDot;
    FYellowDot = YellowDot;
}

void TBoard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!FSurface && TImageSurface::Wanted())
        FSurface = TImageSurface::Embed(FImage, this);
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

void TBoard::ResizeImage()
{
    const int width = PixelLength(FColumns, FDotSize);
    const int height = PixelLength(FRows, FDotSize);
    setFixedSize(width, height);
    const int imageWidth = PixelLength(FColumns, FDotSize * FPixelRatio);
    const int imageHeight = PixelLength(FRows, FDotSize * FPixelRatio);
    if (width > 0 && height > 0) {
        // A size the memory cannot hold leaves a null picture, which draws nothing.
        FImage = QImage(imageWidth, imageHeight, QImage::Format_RGB32);
        if (!FImage.isNull()) {
            FImage.fill(Qt::black);
            FImage.setDevicePixelRatio(FPixelRatio);
        }
    } else {
        FImage = QImage();
    }
    FDots.clear();
    FRepaintAll = true;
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

void TBoard::DrawBlank()
{
    for (int r = FRows; r >= 1; --r)
        for (int c = FColumns; c >= 1; --c)
            CopyDot(FOffDot, c, r);
    if (!FImage.isNull())
        FDots.assign(std::size_t(FColumns) * FRows, dtOff);
    FRepaintAll = true;
    Paint();
}

void TBoard::Paint()
{
    // FImage is shown as soon as the step has returned: with a real display
    // server the copy waits for the server, and that wait must not lengthen
    // the step.
    // A step's own changes are already on their way (Render); only a
    // picture changed otherwise is shown in full.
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
    painter.drawImage(QPointF(0, 0), FImage);
}

// Copies the dot picture into the square of dot (Column, Row), clipped to the
// picture and the board, so that a picture of another board's size cannot
// write outside its square.
void TBoard::CopyDot(const QImage &Dot, int Column, int Row)
{
    if (FImage.isNull() || Dot.isNull() || FDotSize <= 0)
        return;
    const int size = FDotSize * FPixelRatio;
    const int x = (Column - 1) * size;
    const int y = (Row - 1) * size;
    const int width = std::min({size, Dot.width(), FImage.width() - x});
    const int height = std::min({size, Dot.height(), FImage.height() - y});
    if (width <= 0 || height <= 0)
        return;
    const qsizetype stride = FImage.bytesPerLine();
    uchar *target = FImage.bits() + y * stride + x * 4;
    for (int line = 0; line < height; ++line, target += stride)
        std::memcpy(target, Dot.constScanLine(line), size_t(width) * 4);
}

std::uint32_t TBoard::RowMask(std::uint8_t n)
{
    return n < 32 ? std::uint32_t(1) << n : 0;
}

TBoard::TDot TBoard::DotOf(std::uint8_t Char, std::uint8_t Attr, int GlyphColumn, int Row) const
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

const QImage &TBoard::Picture(TDot Dot) const
{
    switch (Dot) {
    case dtRed:
        return FRedDot;
    case dtGreen:
        return FGreenDot;
    case dtYellow:
        return FYellowDot;
    default:
        return FOffDot;
    }
}

void TBoard::Render()
{
    if (FImage.isNull() || FDotSize <= 0)
        return;
    // Each column shows the same window cell and glyph column in every row.
    struct Source {
        bool inWindow;
        std::uint8_t ch, attr;
        int glyphColumn;
    };
    QVarLengthArray<Source, 256> sources(FColumns);
    const int windowLength = int(std::min(FWinText.size(), FWinAttr.size()));
    for (int c = 1; c <= FColumns; ++c) {
        const int v = (c - 1) + (FColPhase - 1);
        const int q = 3 + v / 6;
        Source &s = sources[c - 1];
        // Columns that map past the window (a count not a multiple of 6) stay dark.
        s.inWindow = FColPhase >= 1 && q <= windowLength;
        s.ch = s.inWindow ? At(FWinText, q) : 0;
        s.attr = s.inWindow ? At(FWinAttr, q) : 0;
        s.glyphColumn = v % 6;
    }
    const int size = FDotSize * FPixelRatio;
    // The board's own pictures are of its dot size; only a picture that the
    // memory could not hold leaves nothing to draw.
    if (FOffDot.width() != size || FImage.width() < FColumns * size || FImage.height() < FRows * size)
        return;
    const std::size_t rows = FRows;
    const std::size_t count = std::size_t(FColumns) * rows;
    std::vector<TDot> &next = FNextDots;
    next.resize(count);
    for (int c = 1; c <= FColumns; ++c) {
        const Source &s = sources[c - 1];
        TDot *column = next.data() + std::size_t(c - 1) * rows;
        for (int r = 1; r <= FRows; ++r)
            column[r - 1] = s.inWindow ? DotOf(s.ch, s.attr, s.glyphColumn, r) : dtOff;
    }

    // Moving the picture one dot to the left, as the text moves at a step,
    // leaves only the new column and the effects to draw.
    const bool known = FDots.size() == count;
    bool moved = false;
    if (known && FColumns > 1) {
        std::size_t inPlace = 0;
        std::size_t afterMove = rows; // the right-most column comes in new
        for (std::size_t i = 0; i < count; ++i)
            inPlace += next[i] != FDots[i];
        for (std::size_t i = 0; i + rows < count; ++i)
            afterMove += next[i] != FDots[i + rows];
        moved = afterMove < inPlace;
    }
    const qsizetype stride = FImage.bytesPerLine();
    uchar *const bits = FImage.bits();
    if (moved) {
        const std::size_t kept = std::size_t(FColumns - 1) * size * 4;
        for (int line = 0; line < FRows * size; ++line) {
            uchar *start = bits + qsizetype(line) * stride;
            std::memmove(start, start + qsizetype(size) * 4, kept);
        }
    }

    // Copied only where a dot's picture changes, row by row of dots from the
    // top and left to right, so that the runs of changed dots come in the
    // banded order that a region is made from directly.
    QVarLengthArray<QRect, 256> runs;
    const std::size_t lineBytes = std::size_t(size) * 4;
    for (std::size_t r = 0; r < rows; ++r) {
        int runStart = 0;
        for (int c = 1; c <= FColumns + 1; ++c) {
            const std::size_t i = std::size_t(c - 1) * rows + r;
            const bool change = c <= FColumns
                                && (!known || (moved && c == FColumns) || FDots[moved ? i + rows : i] != next[i]);
            if (change) {
                const QImage &dot = Picture(next[i]);
                uchar *target = bits + qsizetype(r) * size * stride + qsizetype(c - 1) * size * 4;
                const uchar *source = dot.constBits();
                const qsizetype sourceStride = dot.bytesPerLine();
                for (int line = 0; line < size; ++line, target += stride, source += sourceStride)
                    std::memcpy(target, source, lineBytes);
                if (runStart == 0)
                    runStart = c;
            } else if (runStart != 0) {
                runs.append(QRect((runStart - 1) * FDotSize, int(r) * FDotSize, (c - runStart) * FDotSize, FDotSize));
                runStart = 0;
            }
        }
    }
    FDots.swap(next);

    // Without a surface the widget repaints all of FImage after each Paint.
    if (FSurface && (moved || !runs.isEmpty())) {
        QRegion changed;
        changed.setRects(runs.constData(), int(runs.size()));
        FSurface->ShowMoved(moved ? -FDotSize : 0, changed);
    }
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

void TBoard::Shift()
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

void TBoard::StepTimerTick(QObject *Sender)
{
    Q_UNUSED(Sender);
    Paint();
    Render();
    if (!FPaused && !FStopped)
        Shift();

    // A pause cell has just reached position 1: the text after it stands at the left edge.
    if (FWinAttr.size() >= 2 && At(FWinAttr, 1) == PauseAttr && FColPhase == 1 && !FPaused) {
        const int seconds = At(FWinAttr, 2);
        // A pause of 0 seconds ends at once: the text goes on at the next step.
        if (seconds > 0) {
            FPaused = true;
            const int interval = seconds * 1000;
            if (FPauseTimer->interval() != interval)
                FPauseTimer->setInterval(interval);
            if (!FPauseTimer->isActive())
                FPauseTimer->start();
        }
    }

    if (FUpRow > 1)
        --FUpRow;
    if (FDownRow < FRows)
        ++FDownRow;
    // FStopped is written from outside the board: a step sees its change.
    FollowBoardActivity(this);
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
