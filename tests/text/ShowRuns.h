#pragma once

#include "text/rtf/TextRuns.h"

#include <QString>
#include <QStringList>

// A text's runs in one line that a failed comparison shows: each run's bytes
// in hexadecimal, its colour and its style set.
template <typename Runs>
QString ShowRuns(const Runs &runs)
{
    QStringList out;
    for (const TTextRun &r : runs)
        out << QStringLiteral("%1/%2/%3")
                   .arg(QString::fromLatin1(r.Text.toHex(' ')))
                   .arg(uint(r.Color), 0, 16)
                   .arg(int(r.Style));
    return out.join(QStringLiteral(" | "));
}
