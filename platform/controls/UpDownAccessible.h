#pragma once

#include <QAccessibleWidget>

class TUpDown;

// The up-down control as a screen reader finds it: a spin box with its
// position as its value, named as its associated edit is (by the label of
// that edit), stepped by the actions "increase" and "decrease" as by its
// arrows.
class TUpDownAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit TUpDownAccessible(TUpDown *upDown);

    QString text(QAccessible::Text t) const override;
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match = QAccessible::AllRelations) const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

    QVariant currentValue() const override;
    // Steps toward the value as clicks on the arrows would, one click a step.
    void setCurrentValue(const QVariant &value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    TUpDown *UpDown() const;
    QAccessibleInterface *Associate() const;
};
