#include "editor/UAbout.h"
#include "editor/UEdit.h"
#include "editor/VersionInfo.h"
#include "platform/Application.h"
#include "platform/GuardedApplication.h"
#include "platform/Translations.h"

#include <QFileInfo>

int main(int argc, char *argv[])
{
    PreferSocketImageTransfer();
    TGuardedApplication app(argc, argv);
    InstallRussianTranslations();
    Application().SetTitle(QStringLiteral("Бегущая строка"));
    Application().SetHelpFile(QStringLiteral("Lumo.hlp"));
    QCoreApplication::setOrganizationName(VersionInfo::CompanyName());
    QCoreApplication::setApplicationVersion(VersionInfo::FileVersion());
    // Matches the window to its desktop entry (its icon and name in the panel).
    QGuiApplication::setDesktopFileName(QStringLiteral(LUMO_APP_ID));

    // The first form is the main window; closing it ends the program.
    TEditForm editForm;
    TAboutForm aboutForm(&editForm);
    editForm.show();
    // lumo FILE opens FILE as Open does; an error is shown and the editor starts empty.
    if (const QStringList args = QCoreApplication::arguments(); args.size() > 1)
        Guarded([&] { editForm.OpenFile(QFileInfo(args.at(1)).absoluteFilePath()); });
    return app.exec();
}
