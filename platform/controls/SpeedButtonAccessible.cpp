#include "platform/controls/SpeedButtonAccessible.h"

#include "platform/controls/SpeedButton.h"
TSpeedButtonAccessible::TSpeedButtonAccessible(TSpeedButton *button) : QAccessibleWidget(button, QAccessible::Button)
{
}

TSpeedButton *TSpeedButtonAccessible::Button() const
{
    return static_cast<TSpeedButton *>(widget());
}

QAccessible::Role TSpeedButtonAccessible::role() const
{
    if (Button()->GroupIndex() == 0)
        return QAccessible::Button;
    return Button()->AllowAllUp() ? QAccessible::CheckBox : QAccessible::RadioButton;
}

QString TSpeedButtonAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        const QString name = widget()->accessibleName();
        return name.isEmpty() ? Button()->Hint() : name;
    }
    case QAccessible::Description:
        // Not the tooltip, which Qt would give: the hint is the name already.
        return widget()->accessibleDescription();
    case QAccessible::Accelerator:
        return Button()->Shortcut().toString(QKeySequence::NativeText);
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State TSpeedButtonAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    if (Button()->GroupIndex() != 0) {
        state.checkable = true;
        state.checked = Button()->Down();
    }
    state.pressed = Button()->isDown();
    return state;
}

QStringList TSpeedButtonAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled()) {
        names << pressAction();
        if (Button()->GroupIndex() != 0)
            names << toggleAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void TSpeedButtonAccessible::doAction(const QString &actionName)
{
    const bool click = actionName == pressAction() || (actionName == toggleAction() && Button()->GroupIndex() != 0);
    if (!click) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    if (!widget()->isEnabled())
        return;
    // The click comes once the request has been answered, as a mouse click
    // comes from the event loop: a command may open a modal box, which must
    // not hold up the screen reader's request until it closes.
    QMetaObject::invokeMethod(
        Button(),
        [button = Button()] {
            if (button->isEnabled())
                button->Click();
        },
        Qt::QueuedConnection);
}
