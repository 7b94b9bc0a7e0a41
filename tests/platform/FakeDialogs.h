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
        FileDialogs.append({dialog.Title, dialog.FileName, dialog.InitialDir});
        const QString answer = FileNames.isEmpty() ? FileName : FileNames.takeFirst();
        if (answer.isEmpty())
            return false;
        dialog.FileName = answer;
        return true;
    }

    // A file dialog as it was run: its title and the name and folder it proposed.
    struct TFileRun
    {
        QString Title;
        QString FileName;
        QString InitialDir;
    };

    QList<TBox> Boxes;
    QList<TFileRun> FileDialogs;
    QStringList FileDialogTitles;
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    // The name a file dialog answers with; empty for cancel.
    QString FileName;
    // Answers for the next file dialogs in turn, taken before FileName.
    QStringList FileNames;
};
