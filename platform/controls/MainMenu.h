#pragma once

#include <QMenuBar>

class TMainMenuKeys;

// The main menu of a form, with the keyboard of a classic desktop:
// - a lone press and release of Alt, or F10, puts the keyboard into the menu
//   bar and shows the first title highlighted; the arrows move along the
//   titles, Enter or Down opens one, Escape (or Alt or F10 again) gives the
//   keyboard back to the control that had it;
// - Alt with a key that types a character never types it into the form's
//   controls.
class TMainMenu : public QMenuBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMainMenu)

public:
    explicit TMainMenu(QWidget *parent = nullptr);
    ~TMainMenu() override;

    // Whether the keyboard is in the menu bar with a title highlighted.
    bool KeyboardMode() const;
    // What F10 does: into the menu bar, or back out of it.
    void ToggleKeyboardMode();

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;

private:
    friend class TMainMenuKeys;
    TMainMenuKeys *FKeys;
};
