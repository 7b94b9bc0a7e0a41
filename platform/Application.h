#pragma once

#include "text/Exceptions.h"

#include <QObject>
#include <QString>
#include <exception>
#include <utility>

// The program as a whole: its title, its help file and the one place where
// errors that leave an event handler end up.
class TApplication
{
public:
    TApplication() = default;
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    QString Title() const { return FTitle; }
    // Also the application name the desktop shows.
    void SetTitle(const QString &title);
    QString HelpFile() const { return FHelpFile; }
    void SetHelpFile(const QString &helpFile) { FHelpFile = helpFile; }

    // The text of the error box for a message: a full stop is added to a
    // message that does not end in one.
    static QString ErrorText(const QString &message);
    // Shows the error box, titled with Title.
    void ShowException(const QString &message) noexcept;
    // Shows the exception being handled; call it from a catch block.
    void HandleException() noexcept;

private:
    QString FTitle;
    QString FHelpFile;
};

// The program's application object.
TApplication &Application();

// Call before the Qt application object exists. Pictures go to an X server
// through its socket rather than through shared memory, unless the user's
// environment says otherwise: with shared memory the server must confirm
// each picture before the same place is painted again, a round trip at every
// step of the board's animation that costs more than sending the small
// picture itself.
void PreferSocketImageTransfer();

// Runs an event handler; an exception that leaves it is shown in the error
// box and goes no further, so it never unwinds through Qt's event code.
template <typename Handler>
void Guarded(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        Application().HandleException();
    }
}

// Connects a control's signal to a form's handler, passing the control as
// the sender, and runs the handler guarded.
template <typename Control, typename Signal, typename Form>
void ConnectHandler(Control *control, Signal signal, Form *form, void (Form::*handler)(QObject *))
{
    QObject::connect(control, signal, form, [form, handler, control] {
        Guarded([&] { (form->*handler)(control); });
    });
}
