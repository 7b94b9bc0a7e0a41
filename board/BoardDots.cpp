// The LED pictures that the boards copy their dots from.
#include "board/BoardDots.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

#include <algorithm>

QImage OffDot;
QImage RedDot;
QImage GreenDot;
QImage YellowDot;

namespace {

const bool DotsMade = [] {
    MakeDotImages(OffDot, RedDot, GreenDot, YellowDot, DefaultDotSize);
    return true;
}();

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

void MakeDotImages(QImage &Off, QImage &Red, QImage &Green, QImage &Yellow, int Size, int Ratio)
{
    MakeDotImage(Red, Size, clRed, Ratio);
    MakeDotImage(Green, Size, clLime, Ratio);
    MakeDotImage(Yellow, Size, clYellow, Ratio);
    MakeDotImage(Off, Size, clGray, Ratio);
}
