#include "platform/controls/MainMenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyleOptionMenuItem>

// Sees the key presses of the whole program before the focused control does,
// and acts on those meant for the menu's form. An object of its own: the
// menu bar puts itself among the program's filters and takes itself out
// again while it follows the Alt key, which would take this filter out too.
class TMainMenuKeys : public QObject
{
public:
    explicit TMainMenuKeys(TMainMenu *menu) : QObject(menu), FMenu(menu) { qApp->installEventFilter(this); }
    ~TMainMenuKeys() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != FMenu->window() || !FMenu->isVisible() || !FMenu->isEnabled())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
            FMenu->ToggleKeyboardMode();
            return true;
        }
        // Alt with a character: a command key, never text. The menu bar
        // itself reads such keys as mnemonics, so they stay its own.
        const QString text = key->text();
        if (widget != FMenu && (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier)
            && !text.isEmpty() && text.at(0).isPrint())
            return true;
        return false;
    }

private:
    TMainMenu *FMenu;
};

TMainMenu::TMainMenu(QWidget *parent) : QMenuBar(parent), FKeys(new TMainMenuKeys(this)) {}

TMainMenu::~TMainMenu() = default;

bool TMainMenu::KeyboardMode() const
{
    return hasFocus() && activeAction();
}

void TMainMenu::ToggleKeyboardMode()
{
    // QMenuBar enters and leaves its keyboard mode on a lone Alt, which it
    // follows from the Alt key's shortcut check on the window to the key's
    // release; F10 plays that part to it. A key event of a modifier key
    // reports its modifiers with the key's own flipped, so the press is made
    // without Alt to read as Alt held.
    QKeyEvent press(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
    QMenuBar::eventFilter(window(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QMenuBar::eventFilter(this, &release);
}

void TMainMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenuBar::initStyleOption(option, action);
    // With the keyboard in the menu bar, the current title looks as it does
    // while its menu is open; some styles would show nothing at all.
    if (hasFocus() && (option->state & QStyle::State_Selected))
        option->state |= QStyle::State_Sunken;
}
