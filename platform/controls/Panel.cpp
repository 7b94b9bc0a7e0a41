/*
 * Paints the panel's background and then its bevel, chosen by the stored name; setting the name
 * schedules a repaint.
 */
#include "platform/controls/Panel.h"

#include <QPainter>

TPanel::TPanel(QWidget *parent) : QWidget(parent)
{
}

void TPanel::SetBevelOuter(const QString &bevel)
{
    FBevelOuter = bevel;
    update();
}

void TPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Window));
    if (FBevelOuter == QLatin1String("bvNone"))
        return;
    const QColor light = Qt::white;
    const QColor shadow = palette().color(QPalette::Dark);
    // Any other name, even an unknown one, is painted raised.
    const bool raised = FBevelOuter != QLatin1String("bvLowered");
    p.setPen(raised ? light : shadow);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(raised ? shadow : light);
    // Drawn last, so the bottom and right lines own the two corners they share.
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}
