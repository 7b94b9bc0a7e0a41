#include "platform/FileDialog.h"

#include "platform/Dialogs.h"

#include <QStringList>

QStringList TFileDialog::NameFilters() const
{
    QStringList result;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return result;
}

bool TFileDialog::Execute(QWidget *parent)
{
    return TDialogs::Current().ExecuteFileDialog(parent, *this);
}
