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

bool TDialogs::ExecuteFileDialog(QWidget *parent, TFileDialog &dialog)
{
    // Qt's own dialog: the desktop's native one cannot be driven in tests.
    QFileDialog box(parent, dialog.Title);
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setNameFilters(dialog.NameFilters());
    box.setDefaultSuffix(dialog.DefaultExt);
    if (dialog.Kind() == TFileDialog::TKind::Open) {
        box.setAcceptMode(QFileDialog::AcceptOpen);
        box.setFileMode(QFileDialog::AnyFile);
    } else {
        box.setAcceptMode(QFileDialog::AcceptSave);
        box.setFileMode(QFileDialog::AnyFile);
        box.setOption(QFileDialog::DontConfirmOverwrite);
    }
    QString dir = dialog.InitialDir;
    if (!dialog.FileName.isEmpty()) {
        const QFileInfo info(dialog.FileName);
        if (dir.isEmpty())
            dir = info.absolutePath();
        box.selectFile(info.fileName());
    }
    if (!dir.isEmpty())
        box.setDirectory(dir);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileName = box.selectedFiles().constFirst();
    return true;
}
