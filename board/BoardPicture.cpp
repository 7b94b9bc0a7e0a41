// The board's picture, made of dot pictures and redrawn where dots change.
#include "board/BoardPicture.h"

#include "board/BoardDots.h"

#include <QRect>
#include <QVarLengthArray>
#include <QWidget>

#include <algorithm>
#include <cstring>

int TBoardPicture::PixelLength(int Count, std::int32_t Size)
{
    const qint64 length = qint64(Count) * qint64(std::max<std::int32_t>(Size, 0));
    return int(std::min<qint64>(length, QWIDGETSIZE_MAX));
}

void TBoardPicture::SetGeometry(std::uint16_t Columns, std::uint16_t Rows, std::int32_t DotSize, int Ratio)
{
    FColumns = Columns;
    FRows = Rows;
    FDotSize = DotSize;
    FRatio = std::max(Ratio, 1);
    const int width = PixelLength(FColumns, FDotSize * FRatio);
    const int height = PixelLength(FRows, FDotSize * FRatio);
    if (width > 0 && height > 0) {
        FImage = QImage(width, height, QImage::Format_RGB32);
        if (!FImage.isNull()) {
            FImage.fill(Qt::black);
            FImage.setDevicePixelRatio(FRatio);
        }
    } else {
        FImage = QImage();
    }
    FDots.clear();
}

void TBoardPicture::SetDots(const QImage &Off, const QImage &Red, const QImage &Green, const QImage &Yellow)
{
    // Shared copies: whoever re-makes the pictures it was given makes new
    // images and leaves these as they are.
    FOffDot = Off;
    FRedDot = Red;
    FGreenDot = Green;
    FYellowDot = Yellow;
    FDots.clear();
}

void TBoardPicture::MakeOwnDots()
{
    QImage off, red, green, yellow;
    MakeDotImages(off, red, green, yellow, FDotSize, FRatio);
    SetDots(off, red, green, yellow);
}

void TBoardPicture::DrawBlank()
{
    for (int r = FRows; r >= 1; --r)
        for (int c = FColumns; c >= 1; --c)
            CopyDot(FOffDot, c, r);
    if (!FImage.isNull())
        FDots.assign(std::size_t(FColumns) * FRows, dtOff);
}

// Copies the dot picture into the square of dot (Column, Row), clipped to the
// picture and the board, so that a picture of another size cannot write
// outside its square.
void TBoardPicture::CopyDot(const QImage &Dot, int Column, int Row)
{
    if (FImage.isNull() || Dot.isNull() || FDotSize <= 0)
        return;
    const int size = FDotSize * FRatio;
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

const QImage &TBoardPicture::Picture(TDot Dot) const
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

bool TBoardPicture::Renderable() const
{
    if (FImage.isNull() || FDotSize <= 0)
        return false;
    const int size = FDotSize * FRatio;
    for (const QImage *dot : {&FOffDot, &FRedDot, &FGreenDot, &FYellowDot})
        if (dot->width() != size || dot->height() != size || dot->format() != FImage.format())
            return false;
    return FImage.width() >= FColumns * size && FImage.height() >= FRows * size;
}

template <class TOnRun>
bool TBoardPicture::DrawDots(uchar *Target, qsizetype TargetStride, const uchar *Source, qsizetype SourceStride,
                             const TDot *Previous, const TDot *Next, TOnRun &&OnRun) const
{
    const int size = FDotSize * FRatio;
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

bool TBoardPicture::Draw(const std::vector<TDot> &Dots, QRegion *Changed)
{
    if (!Renderable() || Dots.size() != std::size_t(FColumns) * FRows)
        return false;
    QVarLengthArray<QRect, 256> runs;
    uchar *const bits = FImage.bits();
    const qsizetype stride = FImage.bytesPerLine();
    const bool moved = DrawDots(bits, stride, bits, stride, FDots.size() == Dots.size() ? FDots.data() : nullptr,
                                Dots.data(), [&runs](const QRect &run) { runs.append(run); });
    FDots = Dots;
    if (Changed)
        Changed->setRects(runs.constData(), int(runs.size()));
    return moved;
}

int TBoardPicture::RenderAhead(const TBoardModel &Model, uchar *Bits, qsizetype Stride, int Max) const
{
    const qsizetype lineBytes = qsizetype(FImage.width()) * 4;
    if (!Bits || Max <= 0 || Model.Text().isEmpty() || !Renderable() || Stride < lineBytes
        || Model.Columns() != FColumns || Model.Rows() != FRows)
        return 0;
    const int height = FImage.height();
    const auto samePicture = [&](const uchar *A, qsizetype AStride, const uchar *B, qsizetype BStride) {
        for (int line = 0; line < height; ++line)
            if (std::memcmp(A + qsizetype(line) * AStride, B + qsizetype(line) * BStride, std::size_t(lineBytes)) != 0)
                return false;
        return true;
    };

    TBoardModel ahead = Model;
    // The dots of the last picture made; those of FImage to begin with, so
    // that a step that would show FImage again adds nothing.
    std::vector<TDot> previous = FDots;
    std::vector<TDot> next;
    // The last picture written, which the next one is made from.
    const uchar *last = nullptr;
    int written = 0;
    // A step renders the text as it stands and then moves it.
    for (int step = 0; step < Max; ++step, ahead.StepTick()) {
        ahead.Dots(next);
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
