#pragma once

#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

#include <functional>

// The program's own words in its two languages: as the window shows them,
// with the Russian catalogue installed and numbers written in Russian; and
// as lumo-cli writes them, in the English of the source texts with numbers
// written as in English.
inline QString InRussian(const std::function<QString()> &Text)
{
    QTranslator russian;
    if (!LoadOwnRussian(russian))
        return QStringLiteral("(no Russian catalogue)");
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCoreApplication::installTranslator(&russian);
    const QString text = Text();
    QCoreApplication::removeTranslator(&russian);
    QLocale::setDefault(before);
    return text;
}

inline QString InEnglish(const std::function<QString()> &Text)
{
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    const QString text = Text();
    QLocale::setDefault(before);
    return text;
}
