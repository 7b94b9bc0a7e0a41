/*
 * Paints two adjoining one-pixel lines, one white and one in the palette's dark shade, in an order
 * set by the style. The setters store a string and request a repaint; paintEvent compares the
 * strings, so an unrecognised shape is drawn as the left line and an unrecognised style as
 * lowered.
 */
#include "platform/controls/Bevel.h"

#include <QPainter>

TBevel::TBevel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::SetShape(const QString &shape)
{
    FShape = shape;
    update();
}

void TBevel::SetStyle(const QString &style)
{
    FStyle = style;
    update();
}

void TBevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor light = Qt::white;
    const QColor shadow = palette().color(QPalette::Dark);
    const bool raised = FStyle == QLatin1String("bsRaised");
    const QColor first = raised ? light : shadow;
    const QColor second = raised ? shadow : light;
    if (FShape == QLatin1String("bsBottomLine")) {
        // At height 20 the lines fall on rows 18 and 19, the last two.
        const int y = height() - 2;
        p.setPen(first);
        p.drawLine(0, y, width() - 1, y);
        p.setPen(second);
        p.drawLine(0, y + 1, width() - 1, y + 1);
    } else {
        p.setPen(first);
        p.drawLine(0, 0, 0, height() - 1);
        p.setPen(second);
        p.drawLine(1, 0, 1, height() - 1);
    }
}
