#pragma once

#include <QString>

class QWidget;

// An open or save file dialog that a form keeps and runs when needed.
// Filter is in the form "Description|*.ext|Description|*.ext2".
// The open dialog accepts only a file that exists; the save dialog asks
// before it replaces one. A FileName with a folder starts the dialog in that
// folder, else it starts in InitialDir.
class TFileDialog
{
public:
    enum class TKind { Open, Save };

    explicit TFileDialog(TKind kind) : FKind(kind) {}

    TKind Kind() const { return FKind; }
    QString Title;
    QString Filter;
    // Without the dot.
    QString DefaultExt;
    QString InitialDir;
    QString FileName;

    // The filter as Qt's name filters ("Description (*.ext)").
    QStringList NameFilters() const;

    // True when the user confirmed a name, which is then in FileName.
    bool Execute(QWidget *parent);

private:
    TKind FKind;
};
