#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstallRussianTranslations()
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);

    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    // Once per application: a second call finds the translator already there.
    static const char *const Name = "LumoQtTranslator";
    if (app->findChild<QTranslator *>(QLatin1String(Name), Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(Name));
    // qtbase holds the texts of the widgets the program uses (text field,
    // message box, file dialog).
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
