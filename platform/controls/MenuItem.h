#pragma once

#include <QAction>
#include <QObject>

class QMenu;

// A command of the main menu over a QAction laid out in a form.
//
// Checked, RadioItem and GroupIndex work as in a classic menu: setting
// Checked on a radio item clears Checked on the other radio items with the
// same GroupIndex in the same submenu; clearing it touches no other item.
// Choosing the item, by mouse or by its shortcut, raises OnClick and changes
// no check mark by itself: the handler decides what is checked.
//
// The item lives as a child of its action. RadioItem and GroupIndex are read
// from the action's dynamic properties of those names, Checked from the
// action's check state; radio items are drawn with a radio mark, a checked
// plain item with a check mark, and an unchecked item with no mark at all.
class TMenuItem : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMenuItem)

public:
    explicit TMenuItem(QAction *action);

    // The item that wraps the action, or nullptr.
    static TMenuItem *Of(const QAction *action);

    QAction *Action() const { return FAction; }
    QString Caption() const { return FAction->text(); }
    bool Checked() const { return FChecked; }
    void SetChecked(bool checked);
    bool RadioItem() const { return FRadioItem; }
    int GroupIndex() const { return FGroupIndex; }
    bool Enabled() const { return FAction->isEnabled(); }
    void SetEnabled(bool enabled) { FAction->setEnabled(enabled); }

    // What choosing the item does.
    void Click() { FAction->trigger(); }

Q_SIGNALS:
    void OnClick();

private:
    QList<TMenuItem *> Siblings() const;
    void ShowChecked();
    void Triggered();

    QAction *FAction;
    QMenu *FMenu = nullptr;
    bool FChecked = false;
    bool FRadioItem = false;
    int FGroupIndex = 0;
};
