/*
 * Answers accessibility queries from the live TUpDown, keeping no copy of its state, and turns
 * requests for change into clicks. Actions and value changes both go through TUpDown::Click, so
 * each step taken raises OnClick, which SetPosition would not do. Name and label can come from the
 * associated edit, which is looked up again on every query because it may be replaced or absent.
 */
#include "platform/controls/UpDownAccessible.h"

#include "platform/controls/UpDown.h"

TUpDownAccessible::TUpDownAccessible(TUpDown *upDown) : QAccessibleWidget(upDown, QAccessible::SpinBox)
{
}

TUpDown *TUpDownAccessible::UpDown() const
{
    // The constructor accepts nothing but a TUpDown, so the widget has that type.
    return static_cast<TUpDown *>(widget());
}

QAccessibleInterface *TUpDownAccessible::Associate() const
{
    QLineEdit *edit = UpDown()->Associate();
    return edit ? QAccessible::queryAccessibleInterface(edit) : nullptr;
}

QString TUpDownAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        QString name = widget()->accessibleName();
        // A name set on the control itself wins over the one of the edit.
        if (name.isEmpty())
            if (QAccessibleInterface *edit = Associate())
                name = edit->text(QAccessible::Name);
        return name;
    }
    case QAccessible::Value:
        return QString::number(UpDown()->Position());
    default:
        return QAccessibleWidget::text(t);
    }
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
TUpDownAccessible::relations(QAccessible::Relation match) const
{
    auto result = QAccessibleWidget::relations(match);
    // The label of the edit labels the pair.
    if (match & QAccessible::Label)
        if (QAccessibleInterface *edit = Associate())
            result += edit->relations(QAccessible::Label);
    return result;
}

void *TUpDownAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast moves the pointer to the second base class; passing plain this as void * would give
    // the wrong address.
    if (type == QAccessible::ValueInterface)
        return static_cast<QAccessibleValueInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QStringList TUpDownAccessible::actionNames() const
{
    QStringList names;
    if (widget()->isEnabled())
        names << increaseAction() << decreaseAction();
    return names + QAccessibleWidget::actionNames();
}

void TUpDownAccessible::doAction(const QString &actionName)
{
    if (actionName != increaseAction() && actionName != decreaseAction()) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // Checked again here, since the control may have been disabled after actionNames listed the
    // action.
    if (widget()->isEnabled())
        UpDown()->Click(actionName == increaseAction() ? TUDBtnType::btNext : TUDBtnType::btPrev);
}

QVariant TUpDownAccessible::currentValue() const
{
    return UpDown()->Position();
}

void TUpDownAccessible::setCurrentValue(const QVariant &value)
{
    if (!widget()->isEnabled())
        return;
    const int target = qBound(UpDown()->Min(), value.toInt(), UpDown()->Max());
    // No more clicks than steps from the start, whatever a click's handler does.
    for (int steps = qAbs(target - UpDown()->Position()); steps > 0; --steps) {
        // From 3 to a target of 7 there are at most four clicks. A handler may disable the control
        // or jump to the target, and either ends the loop early.
        if (!UpDown()->isEnabled() || UpDown()->Position() == target)
            break;
        UpDown()->Click(UpDown()->Position() < target ? TUDBtnType::btNext : TUDBtnType::btPrev);
    }
}

QVariant TUpDownAccessible::maximumValue() const
{
    return UpDown()->Max();
}

QVariant TUpDownAccessible::minimumValue() const
{
    return UpDown()->Min();
}

QVariant TUpDownAccessible::minimumStepSize() const
{
    return 1;
}
