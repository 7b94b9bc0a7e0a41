#include "editor/UAbout.h"
#include "editor/UEdit.h"
#include "editor/VersionInfo.h"
#include "platform/Application.h"
#include "platform/GuardedApplication.h"
#include "platform/Translations.h"

int main(int argc, char *argv[])
{
    TGuardedApplication app(argc, argv);
    InstallRussianTranslations();
    Application().SetTitle(QStringLiteral("Бегущая строка"));
    Application().SetHelpFile(QStringLiteral("Lumo.hlp"));
    QCoreApplication::setOrganizationName(VersionInfo::CompanyName());
    QCoreApplication::setApplicationVersion(VersionInfo::FileVersion());

    // The first form is the main window; closing it ends the program.
    TEditForm editForm;
    TAboutForm aboutForm(&editForm);
    editForm.show();
    return app.exec();
}
