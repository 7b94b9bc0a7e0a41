#pragma once

#include <QMessageBox>
#include <QString>

class TFileDialog;
class QFileDialog;
class QWidget;

// Every modal box the program shows goes through the installed TDialogs, so
// that tests can answer them without showing anything. The default one shows
// Qt's message boxes and the desktop's own file dialogs where it has them.
class TDialogs
{
public:
    TDialogs() = default;
    virtual ~TDialogs() = default;
    TDialogs(const TDialogs &) = delete;
    TDialogs &operator=(const TDialogs &) = delete;

    // Shows a message box and returns the button chosen.
    virtual QMessageBox::StandardButton MessageBox(QWidget *parent, const QString &title, const QString &text,
                                                   QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton);
    // Runs a file dialog; on confirmation stores the chosen name in the
    // dialog's FileName and returns true.
    virtual bool ExecuteFileDialog(QWidget *parent, TFileDialog &dialog);

    // Sets up a file dialog as ExecuteFileDialog shows it.
    static void PrepareFileDialog(QFileDialog &box, const TFileDialog &dialog);

    // The installed dialogs.
    static TDialogs &Current();
    // Installs dialogs (not owned); nullptr puts back the default ones.
    static void Install(TDialogs *dialogs);
};
