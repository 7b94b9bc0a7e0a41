#pragma once

#include "platform/Dialogs.h"
#include "platform/FileDialog.h"

#include <QList>
#include <QStringList>

// Answers every box without showing it and remembers what was asked.
class TFakeDialogs : public TDialogs
{
public:
    struct TBox
    {
        QString Title;
        QString Text;
        QMessageBox::Icon Icon;
    };

    TFakeDialogs() { TDialogs::Install(this); }
    ~TFakeDialogs() override { TDialogs::Install(nullptr); }

    QMessageBox::StandardButton MessageBox(QWidget *, const QString &title, const QString &text,
                                           QMessageBox::Icon icon, QMessageBox::StandardButtons,
                                           QMessageBox::StandardButton) override
    {
        Boxes.append({title, text, icon});
        return Answer;
    }

    bool ExecuteFileDialog(QWidget *, TFileDialog &dialog) override
    {
        FileDialogTitles.append(dialog.Title);
        if (FileName.isEmpty())
            return false;
        dialog.FileName = FileName;
        return true;
    }

    QList<TBox> Boxes;
    QStringList FileDialogTitles;
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    // The name a file dialog answers with; empty for cancel.
    QString FileName;
};
