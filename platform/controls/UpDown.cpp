/*
 * Steps a bounded integer position and mirrors it into a line edit. Mouse presses, the repeat
 * timer and the arrow keys all end in Click, which moves by one and emits OnClick, while
 * SetPosition moves without emitting. Both write the new number to the associate and report it to
 * accessibility. Text flows one way: nothing here reads back what is typed into the edit. FPressed
 * and FPressedButton tie the mouse handlers, Repeat and painting together.
 */
#include "platform/controls/UpDown.h"

#include "platform/controls/ControlsAccessibility.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

TUpDown::TUpDown(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    InstallControlsAccessibility();
    FRepeat.setInterval(100);
    connect(&FRepeat, &QTimer::timeout, this, &TUpDown::Repeat);
}

void TUpDown::SetMin(int min)
{
    FMin = min;
    // Setting the position again pulls it into the new range: at position 5, a new minimum of 10
    // moves it to 10.
    SetPosition(FPosition);
}

void TUpDown::SetMax(int max)
{
    FMax = max;
    SetPosition(FPosition);
}

void TUpDown::SetPosition(int position)
{
    const int old = FPosition;
    // qBound needs an ordered range. While FMax is below FMin, as between two setter calls, the
    // position rests at FMin.
    FPosition = FMax >= FMin ? qBound(FMin, position, FMax) : FMin;
    ShowPosition();
    if (FPosition != old)
        TellPosition();
}

void TUpDown::TellPosition()
{
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, FPosition);
        QAccessible::updateAccessibility(&event);
    }
}

void TUpDown::SetAssociate(QLineEdit *edit)
{
    if (FAssociate)
        FAssociate->removeEventFilter(this);
    FAssociate = edit;
    if (FAssociate)
        FAssociate->installEventFilter(this);
    ShowPosition();
}

bool TUpDown::ArrowKey(const QKeyEvent *event)
{
    // Arrow keys on the keypad carry KeypadModifier, so it is dropped before the test; Shift+Up
    // and the like stay with the edit.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    if (event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        return false;
    if (isEnabled())
        Click(event->key() == Qt::Key_Up ? TUDBtnType::btNext : TUDBtnType::btPrev);
    // A disabled control still consumes a plain arrow key; it only skips the click.
    return true;
}

bool TUpDown::eventFilter(QObject *watched, QEvent *event)
{
    // The event type first: the edit also sends events while it is being
    // destroyed, when it may no longer be taken for a QLineEdit.
    if (event->type() == QEvent::KeyPress && watched == FAssociate && ArrowKey(static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TUpDown::keyPressEvent(QKeyEvent *event)
{
    if (ArrowKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TUpDown::ShowPosition()
{
    if (FAssociate)
        FAssociate->setText(QString::number(FPosition));
}

void TUpDown::Click(TUDBtnType button)
{
    const int next = FPosition + (button == TUDBtnType::btNext ? 1 : -1);
    if (next < FMin || next > FMax)
        return;
    // Position and text are updated before the signal, so a handler of OnClick reads the new
    // value.
    FPosition = next;
    ShowPosition();
    TellPosition();
    emit OnClick(button);
}

void TUpDown::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    FPressed = true;
    FPressedButton = event->position().y() < height() / 2.0 ? TUDBtnType::btNext : TUDBtnType::btPrev;
    update();
    // The first repeat waits 400 ms; Repeat then sets 100 ms for the rest. The timer starts before
    // Click so that a handler that disables the control can still stop it through changeEvent.
    FRepeat.start(400);
    Click(FPressedButton);
}

void TUpDown::mouseReleaseEvent(QMouseEvent *event)
{
    if (FPressed) {
        FPressed = false;
        FRepeat.stop();
        update();
    }
    QWidget::mouseReleaseEvent(event);
}

void TUpDown::Repeat()
{
    FRepeat.setInterval(100);
    if (FPressed && isEnabled())
        Click(FPressedButton);
}

void TUpDown::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A disabled widget gets no mouse release, so the press has to end here.
        if (!isEnabled()) {
            FPressed = false;
            FRepeat.stop();
        }
        update();
    }
    QWidget::changeEvent(event);
}

void TUpDown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int half = height() / 2;
    // The lower half takes the odd pixel: a height of 21 gives 10 and 11.
    const QRect halves[2] = {QRect(0, 0, width(), half), QRect(0, half, width(), height() - half)};
    const QColor face = palette().color(QPalette::Button);
    const QColor light = Qt::white;
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor arrow = isEnabled() ? QColor(Qt::black) : shadow;

    for (int i = 0; i < 2; ++i) {
        const QRect r = halves[i];
        // This relies on btNext being 0 and the upper half being first.
        const bool sunken = FPressed && int(FPressedButton) == i;
        p.fillRect(r, face);
        p.setPen(sunken ? shadow : light);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? light : shadow);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());

        // A small filled triangle, 5 pixels wide and 3 high.
        const int cx = r.center().x() + (sunken ? 1 : 0);
        const int cy = r.center().y() + (sunken ? 1 : 0);
        p.setPen(arrow);
        for (int row = 0; row < 3; ++row) {
            // Row widths are 1, 3, 5 for the upper arrow and 5, 3, 1 for the lower.
            const int w = i == 0 ? row : 2 - row;
            p.drawLine(cx - w, cy - 1 + row, cx + w, cy - 1 + row);
        }
    }
}
