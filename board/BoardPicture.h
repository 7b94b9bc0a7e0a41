#pragma once

#include "board/BoardModel.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <vector>

// The board's picture: Columns x Rows dots of DotSize pixels, each a copy
// of one of the four LED pictures, in a QImage of Ratio device pixels per
// pixel. Drawing a frame copies only the dots that changed since the one
// before. It knows no widget and no timer: the board shows it, the
// simulator keeps one for the frames it saves.
class TBoardPicture
{
public:
    // A new black image of that size; the dots it shows are unknown until
    // DrawBlank or Draw. Sizes that the memory cannot hold, or of no dot,
    // leave a null image, which draws nothing.
    void SetGeometry(std::uint16_t Columns, std::uint16_t Rows, std::int32_t DotSize, int Ratio);
    // The LED pictures it copies from, made for its dot size and ratio.
    void SetDots(const QImage &Off, const QImage &Red, const QImage &Green, const QImage &Yellow);
    // Pictures of its own for its dot size and ratio, leaving the shared
    // ones (BoardDots.h) as they are.
    void MakeOwnDots();
    // Pixels of Count dots of Size, kept within what a widget can be: the
    // board's size, and its picture's at Size times the ratio.
    static int PixelLength(int Count, std::int32_t Size);

    const QImage &Image() const { return FImage; }
    std::uint16_t Columns() const { return FColumns; }
    std::uint16_t Rows() const { return FRows; }
    std::int32_t DotSize() const { return FDotSize; }
    int Ratio() const { return FRatio; }

    // Every dot off.
    void DrawBlank();
    // Draws the frame Dots (TBoardModel::Dots, one per dot of this picture)
    // where it differs from the one shown. Changed, if given, gets the
    // dots drawn, in pixels (not device pixels); returns whether the
    // picture moved one dot to the left first, as the text moves at a step.
    bool Draw(const std::vector<TDot> &Dots, QRegion *Changed = nullptr);

    // The pictures that the next Max steps of Model will render if nothing
    // but steps happen meanwhile: Model copied and the copy stepped. Picture k
    // (from 0) goes to Bits + k * Image().height() * Stride, each row
    // Image().width() * 4 bytes of Image()'s format; a step whose picture is
    // the one before it adds none, and neither does one that is the picture
    // as it stands. Returns how many it wrote: 0 for a model with no text.
    int RenderAhead(const TBoardModel &Model, uchar *Bits, qsizetype Stride, int Max) const;

private:
    // Whether the image and the dot pictures are ones that Draw can use.
    bool Renderable() const;
    const QImage &Picture(TDot Dot) const;
    void CopyDot(const QImage &Dot, int Column, int Row);
    // Draws the picture of Next into Target from the one at Source that
    // shows Previous (null: unknown, every dot drawn); Source may be Target.
    // Calls OnRun with each run of changed dots, in pixels, and returns
    // whether the picture moved one dot to the left.
    template <class TOnRun>
    bool DrawDots(uchar *Target, qsizetype TargetStride, const uchar *Source, qsizetype SourceStride,
                  const TDot *Previous, const TDot *Next, TOnRun &&OnRun) const;

    std::uint16_t FColumns = 0;
    std::uint16_t FRows = 0;
    std::int32_t FDotSize = 0;
    int FRatio = 1;
    QImage FImage;
    // The dot of each square of FImage, as TBoardModel::Dots orders them;
    // empty while FImage holds anything else.
    std::vector<TDot> FDots;
    QImage FOffDot;
    QImage FRedDot;
    QImage FGreenDot;
    QImage FYellowDot;
};
