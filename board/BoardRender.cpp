// The board's picture: FImage made of dot pictures, redrawn where dots change,
// and handed to the surface or the widget to show.
#include "board/Board.h"

#include "board/BoardFormat.h"
#include "board/Matrix6x8.h"
#include "platform/RxTimer.h"
#include "platform/controls/ImageSurface.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace {

constexpr int FontRows = 8;

// Pixels of Count dots of Size, kept within what a widget can be.
int PixelLength(int Count, std::int32_t Size)
{
    const qint64 length = qint64(Count) * qint64(std::max<std::int32_t>(Size, 0));
    return int(std::min<qint64>(length, QWIDGETSIZE_MAX));
}

} // namespace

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

TBoard::TDot TBoard::DotOf(const TMotion &M, std::uint8_t Char, std::uint8_t Attr, int GlyphColumn, int Row) const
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
        on = FBlink ? Row >= M.UpRow : Row < M.UpRow;
        break;
    case ScrollDown:
        on = FBlink ? Row < M.DownRow : Row >= M.DownRow;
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

bool TBoard::Renderable() const
{
    if (FImage.isNull() || FDotSize <= 0)
        return false;
    // The board's own pictures are of its dot size; only a picture that the
    // memory could not hold leaves nothing to draw.
    const int size = FDotSize * FPixelRatio;
    return FOffDot.width() == size && FImage.width() >= FColumns * size && FImage.height() >= FRows * size;
}

void TBoard::DotsOf(const TMotion &M, std::vector<TDot> &Dots) const
{
    const std::size_t rows = FRows;
    Dots.resize(std::size_t(FColumns) * rows);
    const int windowLength = int(std::min(M.WinText.size(), M.WinAttr.size()));
    // Each column shows the same window cell and glyph column in every row.
    for (int c = 1; c <= FColumns; ++c) {
        const int v = (c - 1) + (M.ColPhase - 1);
        const int q = 3 + v / 6;
        TDot *column = Dots.data() + std::size_t(c - 1) * rows;
        // Columns that map past the window (a count not a multiple of 6) stay dark.
        if (M.ColPhase < 1 || q > windowLength) {
            std::fill(column, column + rows, dtOff);
            continue;
        }
        const std::uint8_t ch = At(M.WinText, q);
        const std::uint8_t attr = At(M.WinAttr, q);
        for (int r = 1; r <= FRows; ++r)
            column[r - 1] = DotOf(M, ch, attr, v % 6, r);
    }
}

template <class TOnRun>
bool TBoard::DrawDots(uchar *Target, qsizetype TargetStride, const uchar *Source, qsizetype SourceStride,
                      const TDot *Previous, const TDot *Next, TOnRun &&OnRun) const
{
    const int size = FDotSize * FPixelRatio;
    const std::size_t rows = FRows;
    const std::size_t count = std::size_t(FColumns) * rows;

    // Moving the picture one dot to the left, as the text moves at a step,
    // leaves only the new column and the effects to draw.
    const bool known = Previous != nullptr;
    bool moved = false;
    if (known && FColumns > 1) {
        std::size_t inPlace = 0;
        std::size_t afterMove = rows; // the right-most column comes in new
        for (std::size_t i = 0; i < count; ++i)
            inPlace += Next[i] != Previous[i];
        for (std::size_t i = 0; i + rows < count; ++i)
            afterMove += Next[i] != Previous[i + rows];
        moved = afterMove < inPlace;
    }
    if (known && (moved || Source != Target)) {
        const std::size_t shift = moved ? std::size_t(size) * 4 : 0;
        const std::size_t kept = std::size_t(moved ? FColumns - 1 : FColumns) * size * 4;
        for (int line = 0; line < FRows * size; ++line)
            std::memmove(Target + qsizetype(line) * TargetStride, Source + qsizetype(line) * SourceStride + shift, kept);
    }

    // Copied only where a dot's picture changes, row by row of dots from the
    // top and left to right, so that the runs of changed dots come in the
    // banded order that a region is made from directly.
    const std::size_t lineBytes = std::size_t(size) * 4;
    for (std::size_t r = 0; r < rows; ++r) {
        int runStart = 0;
        for (int c = 1; c <= FColumns + 1; ++c) {
            const std::size_t i = std::size_t(c - 1) * rows + r;
            const bool change = c <= FColumns
                                && (!known || (moved && c == FColumns) || Previous[moved ? i + rows : i] != Next[i]);
            if (change) {
                const QImage &dot = Picture(Next[i]);
                uchar *target = Target + qsizetype(r) * size * TargetStride + qsizetype(c - 1) * size * 4;
                const uchar *source = dot.constBits();
                const qsizetype sourceStride = dot.bytesPerLine();
                for (int line = 0; line < size; ++line, target += TargetStride, source += sourceStride)
                    std::memcpy(target, source, lineBytes);
                if (runStart == 0)
                    runStart = c;
            } else if (runStart != 0) {
                OnRun(QRect((runStart - 1) * FDotSize, int(r) * FDotSize, (c - runStart) * FDotSize, FDotSize));
                runStart = 0;
            }
        }
    }
    return moved;
}

void TBoard::Render()
{
    if (!Renderable())
        return;
    std::vector<TDot> &next = FNextDots;
    DotsOf(Motion(), next);
    QVarLengthArray<QRect, 256> runs;
    uchar *const bits = FImage.bits();
    const qsizetype stride = FImage.bytesPerLine();
    const bool moved = DrawDots(bits, stride, bits, stride, FDots.size() == next.size() ? FDots.data() : nullptr,
                                next.data(), [&runs](const QRect &run) { runs.append(run); });
    FDots.swap(next);

    // Without a surface the widget repaints all of FImage after each Paint.
    if (FSurface && (moved || !runs.isEmpty())) {
        QRegion changed;
        changed.setRects(runs.constData(), int(runs.size()));
        FSurface->ShowMoved(moved ? -FDotSize : 0, changed);
    }
}

int TBoard::RenderAhead(uchar *Bits, qsizetype Stride, int Max) const
{
    const qsizetype lineBytes = qsizetype(FImage.width()) * 4;
    if (!Bits || Max <= 0 || !FStepTimer->Enabled() || !Renderable() || Stride < lineBytes)
        return 0;
    const int height = FImage.height();
    const auto samePicture = [&](const uchar *A, qsizetype AStride, const uchar *B, qsizetype BStride) {
        for (int line = 0; line < height; ++line)
            if (std::memcmp(A + qsizetype(line) * AStride, B + qsizetype(line) * BStride, std::size_t(lineBytes)) != 0)
                return false;
        return true;
    };

    TMotion motion = Motion();
    // The dots of the last picture made; those of FImage to begin with, so
    // that a step that would show FImage again adds nothing.
    std::vector<TDot> previous = FDots;
    std::vector<TDot> next;
    // The last picture written, which the next one is made from.
    const uchar *last = nullptr;
    int written = 0;
    // A step renders the text as it stands and then moves it.
    for (int step = 0; step < Max; ++step, Advance(motion)) {
        DotsOf(motion, next);
        if (next == previous)
            continue;
        uchar *target = Bits + qsizetype(written) * height * Stride;
        DrawDots(target, Stride, last, Stride, last ? previous.data() : nullptr, next.data(), [](const QRect &) {});
        previous.swap(next);
        // Dots that differ can still look alike (tiny dot pictures); what
        // counts is the picture.
        if (last ? samePicture(target, Stride, last, Stride)
                 : samePicture(target, Stride, FImage.constBits(), FImage.bytesPerLine()))
            continue;
        last = target;
        ++written;
    }
    return written;
}
