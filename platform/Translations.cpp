#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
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
    // message box, file dialog). Qt's own folder first; on Windows the file
    // is shipped beside the program instead.
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QCoreApplication::applicationDirPath()};
    bool loaded = false;
    for (const QString &folder : folders) {
        if (translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
