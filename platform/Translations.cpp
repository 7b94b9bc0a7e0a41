#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringList>
#include <QTranslator>

namespace {

// Our catalogue, as the build puts it among the program's resources.
const QString OwnCatalogue = QStringLiteral(":/i18n/lumo_ru.qm");
const QString EnglishPlurals = QStringLiteral(":/i18n/lumo_en.qm");

// Installs the translator named Name, made by Load, once per application: a
// second call finds it already there.
bool InstallOnce(const char *Name, bool (*Load)(QTranslator &))
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator *>(QLatin1String(Name), Qt::FindDirectChildrenOnly))
        return true;
    auto *translator = new QTranslator(app);
    translator->setObjectName(QLatin1String(Name));
    if (!Load(*translator)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

// qtbase holds the texts of the widgets the program uses (text field,
// message box, file dialog). Qt's own folder first; on Windows the file is
// shipped beside the program instead.
bool LoadQtRussian(QTranslator &Translator)
{
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath), QCoreApplication::applicationDirPath()};
    for (const QString &folder : folders)
        if (Translator.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return true;
    return false;
}

} // namespace

bool LoadOwnRussian(QTranslator &Translator)
{
    return Translator.load(OwnCatalogue);
}

bool InstallRussianTranslations()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // Ours first: the program's words do not wait for Qt's.
    const bool own = InstallOnce("LumoOwnTranslator", LoadOwnRussian);
    const bool qt = InstallOnce("LumoQtTranslator", LoadQtRussian);
    return own && qt;
}

bool InstallEnglishPlurals()
{
    return InstallOnce("LumoEnglishPlurals", [](QTranslator &Translator) { return Translator.load(EnglishPlurals); });
}
