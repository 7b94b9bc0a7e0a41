/*
 * Runs a flat button whose down state lives in FDown, apart from Qt's own checked state. Qt's
 * clicked signal leads to Click, which in a group asks SetDown for the opposite state and then
 * emits OnClick. SetDown applies the group's rules and raises the siblings, while ShowDown stores
 * the result, repaints and tells a screen reader without checking anything. Painting combines
 * FDown, the mouse press, the hover flag and the enabled state, and picks one of the pictures that
 * SetGlyph rendered beforehand.
 */
#include "platform/controls/SpeedButton.h"

#include "platform/Pictures.h"

#include "platform/controls/ControlsAccessibility.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QPainter>

TSpeedButton::TSpeedButton(QWidget *parent) : QAbstractButton(parent)
{
    // A graphic control: it never takes the focus from the field.
    setFocusPolicy(Qt::NoFocus);
    setCheckable(false);
    InstallControlsAccessibility();
    connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TSpeedButton::SetGroupIndex(int groupIndex)
{
    FGroupIndex = groupIndex;
    // SetDown(false) would refuse here while AllowAllUp is off, so the button that leaves its
    // group is raised directly.
    if (FGroupIndex == 0 && FDown)
        ShowDown(false);
}

void TSpeedButton::SetHint(const QString &hint)
{
    if (hint == FHint)
        return;
    FHint = hint;
    ShowToolTip();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TSpeedButton::SetShortcut(const QKeySequence &shortcut)
{
    FShortcut = shortcut;
    ShowToolTip();
}

void TSpeedButton::ShowToolTip()
{
    if (FShortcut.isEmpty())
        setToolTip(FHint);
    else
        setToolTip(QStringLiteral("%1 (%2)").arg(FHint, FShortcut.toString(QKeySequence::NativeText)));
}

void TSpeedButton::ShowDown(bool down)
{
    FDown = down;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // This marks which state changed, not its new value; the reader asks for that, so FDown is
        // set first.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QList<TSpeedButton *> TSpeedButton::GroupSiblings() const
{
    QList<TSpeedButton *> result;
    if (FGroupIndex == 0 || !parentWidget())
        return result;
    const auto children = parentWidget()->findChildren<TSpeedButton *>(Qt::FindDirectChildrenOnly);
    for (TSpeedButton *b : children)
        if (b != this && b->FGroupIndex == FGroupIndex)
            result.append(b);
    return result;
}

void TSpeedButton::SetDown(bool down)
{
    if (FGroupIndex == 0)
        down = false;
    if (down == FDown)
        return;
    if (!down && !FAllowAllUp)
        return; // the group must keep one button down
    // Siblings go up through ShowDown, since SetDown(false) would refuse without AllowAllUp, and
    // before this button goes down, so that a listener does not find both down.
    if (down)
        for (TSpeedButton *b : GroupSiblings())
            if (b->FDown)
                b->ShowDown(false);
    ShowDown(down);
}

void TSpeedButton::Click()
{
    // Clicking a down button that may not go up changes nothing here, yet OnClick still follows.
    if (FGroupIndex != 0)
        SetDown(!FDown);
    emit OnClick();
}

void TSpeedButton::SetGlyph(const QString &glyph)
{
    FGlyph = glyph;
    const qreal ratio = devicePixelRatioF();
    const QSize size(GlyphSize, GlyphSize);
    FNormal = Pictures::Render(glyph, size, ratio);
    FDisabled = Pictures::Render(glyph + QStringLiteral("-disabled"), size, ratio);
    FDownGlyph = Pictures::Render(glyph + QStringLiteral("-down"), size, ratio);
    update();
}

QPixmap TSpeedButton::CurrentGlyph() const
{
    // Disabled comes before down, so a disabled button that is down shows the disabled picture, or
    // the normal one where that is missing.
    if (!isEnabled())
        return FDisabled.isNull() ? FNormal : FDisabled;
    if ((FDown || isDown()) && !FDownGlyph.isNull())
        return FDownGlyph;
    return FNormal;
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const bool sunken = FDown || isDown();
    const QColor light = Qt::white;
    const QColor shadow = palette().color(QPalette::Dark);

    if (FDown && !isDown())
        p.fillRect(r.adjusted(1, 1, -1, -1), QBrush(light, Qt::Dense4Pattern));

    auto frame = [&](const QColor &topLeft, const QColor &bottomRight) {
        p.setPen(topLeft);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    };
    if (sunken)
        frame(shadow, light);
    else if (FMouseInside && isEnabled())
        frame(light, shadow);

    const QPixmap glyph = CurrentGlyph();
    if (!glyph.isNull()) {
        // The device-independent size keeps the centring right on dense screens: a 32-pixel pixmap
        // at ratio 2 counts as 16, and in a 24-pixel button starts at 4, or at 5 while sunken.
        const QSize size = glyph.deviceIndependentSize().toSize();
        QPoint at((width() - size.width()) / 2, (height() - size.height()) / 2);
        if (sunken)
            at += QPoint(1, 1);
        p.drawPixmap(at, glyph);
    }
}

void TSpeedButton::enterEvent(QEnterEvent *event)
{
    FMouseInside = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TSpeedButton::leaveEvent(QEvent *event)
{
    FMouseInside = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TSpeedButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
