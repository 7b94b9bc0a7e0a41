#include "platform/controls/ControlsAccessibility.h"

#include "platform/controls/RichEdit.h"
#include "platform/controls/RichEditAccessible.h"
#include "platform/controls/SpeedButton.h"
#include "platform/controls/SpeedButtonAccessible.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/StatusBarAccessible.h"
#include "platform/controls/UpDown.h"
#include "platform/controls/UpDownAccessible.h"

#include <QAccessible>

namespace {

// Qt asks with the name of each class from the object's own up to QObject:
// a class derived from one of these controls gets its interface when Qt
// comes to the control's class.
QAccessibleInterface *ControlsFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(TSpeedButton::staticMetaObject.className()))
        if (auto *button = qobject_cast<TSpeedButton *>(object))
            return new TSpeedButtonAccessible(button);
    if (className == QLatin1String(TStatusBar::staticMetaObject.className()))
        if (auto *bar = qobject_cast<TStatusBar *>(object))
            return new TStatusBarAccessible(bar);
    if (className == QLatin1String(TRichEdit::staticMetaObject.className()))
        if (auto *edit = qobject_cast<TRichEdit *>(object))
            return new TRichEditAccessible(edit);
    if (className == QLatin1String(TUpDown::staticMetaObject.className()))
        if (auto *upDown = qobject_cast<TUpDown *>(object))
            return new TUpDownAccessible(upDown);
    return nullptr;
}

} // namespace

void InstallControlsAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(ControlsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
