#pragma once

#include <QAccessibleWidget>

class TSpeedButton;

// What a screen reader finds of a speed button, which shows everything by
// its picture: its hint as its name, and, for a button of a group, whether
// it is down as the checked state of a checkable button. A group that keeps
// one button down (the colours) is a set of radio buttons, one that may
// leave all up a set of check boxes, as Qt calls its own checkable buttons.
class TSpeedButtonAccessible : public QAccessibleWidget
{
public:
    explicit TSpeedButtonAccessible(TSpeedButton *button);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;

private:
    TSpeedButton *Button() const;
};
