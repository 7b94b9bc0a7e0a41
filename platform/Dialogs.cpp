#include "platform/Dialogs.h"

#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
TDialogs &DefaultDialogs()
{
    static TDialogs dialogs;
    return dialogs;
}
TDialogs *Installed = nullptr;
} // namespace

TDialogs &TDialogs::Current()
{
    return Installed ? *Installed : DefaultDialogs();
}

void TDialogs::Install(TDialogs *dialogs)
{
    Installed = dialogs;
}

QMessageBox::StandardButton TDialogs::MessageBox(QWidget *parent, const QString &title, const QString &text,
                                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void TDialogs::PrepareFileDialog(QFileDialog &box, const TFileDialog &dialog)
{
    // Nothing here asks for Qt's own dialog: where the desktop offers its
    // own (GTK's, the portal's, KDE's), Qt shows that one.
    box.setWindowTitle(dialog.Title);
    box.setNameFilters(dialog.NameFilters());
    box.setDefaultSuffix(dialog.DefaultExt);
    if (dialog.Kind() == TFileDialog::TKind::Open) {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode(QFileDialog::ExistingFile);
    } else {
        // Qt's default: the dialog asks before it replaces a file.
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
    }
    // The folder of the proposed name, else the dialog's own folder.
    QString dir = dialog.InitialDir;
    if (!dialog.FileName.isEmpty()) {
        const QFileInfo info(dialog.FileName);
        if (dir.isEmpty() || info.isAbsolute())
            dir = info.absolutePath();
        box.selectFile(info.fileName());
    }
    if (!dir.isEmpty())
        box.setDirectory(dir);
}

bool TDialogs::ExecuteFileDialog(QWidget *parent, TFileDialog &dialog)
{
    QFileDialog box(parent);
    PrepareFileDialog(box, dialog);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileName = box.selectedFiles().constFirst();
    return true;
}
