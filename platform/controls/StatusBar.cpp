/*
 * Keeps and paints a row of text panels whose number follows from the list of widths.
 * SetPanelWidths resizes the texts to match, so the two lists stay equally long and an index
 * checked against one fits the other. The text setters store the new value before reporting the
 * old one, because the accessible side reads the current text back from the bar.
 */
#include "platform/controls/StatusBar.h"

#include "platform/controls/ControlsAccessibility.h"
#include "platform/controls/StatusBarAccessible.h"

#include <QAccessible>
#include <QPainter>

#include <stdexcept>
#include <utility>

TStatusBar::TStatusBar(QWidget *parent) : QWidget(parent)
{
    InstallControlsAccessibility();
}

void TStatusBar::SetPanelText(int index, const QString &text)
{
    if (index < 0 || index >= PanelCount())
        throw std::out_of_range("status panel index out of range");
    if (FTexts[index] == text)
        return;
    const QString old = std::exchange(FTexts[index], text);
    update(PanelRect(index));
    if (QAccessible::isActive())
        TStatusBarAccessible::PanelChanged(this, index, old);
}

// For a first panel 100 wide in a bar 20 high, PanelRect gives (0, 2, 98, 18) and this gives (3,
// 3, 93, 16).
QRect TStatusBar::PanelTextRect(int index) const
{
    return PanelRect(index).adjusted(3, 1, -2, -1);
}

QRect TStatusBar::PanelRect(int index) const
{
    int left = 0;
    for (int i = 0; i < index && i < FWidths.size(); ++i)
        left += FWidths[i];
    // Panels stand 2 pixels apart below a 2-pixel top margin.
    return QRect(left, 2, PanelWidth(index) - 2, height() - 2);
}

QString TStatusBar::PanelWidths() const
{
    QStringList parts;
    for (int w : FWidths)
        parts.append(QString::number(w));
    return parts.join(QLatin1Char(','));
}

void TStatusBar::SetPanelWidths(const QString &widths)
{
    FWidths.clear();
    // Empty entries are dropped, but text that is not a number, or a negative one, still makes a
    // panel of width 0: "100,,x,-5" gives 100, 0, 0.
    for (const QString &part : widths.split(QLatin1Char(','), Qt::SkipEmptyParts))
        FWidths.append(qMax(0, part.trimmed().toInt()));
    FTexts.resize(FWidths.size());
    update();
}

void TStatusBar::SetPanelTexts(const QStringList &texts)
{
    // Texts beyond the last panel are ignored and missing ones become empty, so the widths have to
    // be set before the texts.
    for (int i = 0; i < FTexts.size(); ++i) {
        const QString old = std::exchange(FTexts[i], texts.value(i));
        if (old != FTexts[i] && QAccessible::isActive())
            TStatusBarAccessible::PanelChanged(this, i, old);
    }
    update();
}

void TStatusBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    const QColor light = Qt::white;
    const QColor shadow = palette().color(QPalette::Dark);
    p.setFont(font());
    for (int i = 0; i < PanelCount(); ++i) {
        const QRect r = PanelRect(i);
        p.setPen(shadow);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(light);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(PanelTextRect(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FTexts[i]);
    }
}
