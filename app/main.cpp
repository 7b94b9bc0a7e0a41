#include "app/LumoArguments.h"
#include "editor/UAbout.h"
#include "editor/UEdit.h"
#include "editor/VersionInfo.h"
#include "platform/Application.h"
#include "platform/GuardedApplication.h"
#include "platform/Translations.h"

#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

void Print(std::FILE *to, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
    std::fflush(to);
}

// The arguments after the program's name. Windows hands argv over in its
// ANSI code page, which may not hold every letter of a file's name; the
// command line itself is UTF-16.
QStringList Arguments(int argc, char *argv[])
{
    QStringList args;
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    int count = 0;
    if (LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args.append(QString::fromWCharArray(wide[i]));
        LocalFree(wide);
    }
#else
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
#endif
    return args;
}

} // namespace

int main(int argc, char *argv[])
{
    // The command line is answered before the application object exists:
    // --help, --version and a mistyped option need no display.
    const QStringList args = Arguments(argc, argv);
    TLumoArguments parsed;
    try {
        parsed = ParseLumoArguments(args);
    } catch (const TUsageError &e) {
        Print(stderr, QStringLiteral("lumo: %1 (see \"lumo --help\")\n").arg(e.Message()).toLocal8Bit());
        return 2;
    }
    if (parsed.Action == TLumoArguments::TAction::Help) {
        Print(stdout, LumoUsage);
        return 0;
    }
    if (parsed.Action == TLumoArguments::TAction::Version) {
        Print(stdout, QByteArray("lumo " LUMO_VERSION "\n"));
        return 0;
    }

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
    if (!parsed.File.isEmpty())
        Guarded([&] { editForm.OpenFile(QFileInfo(parsed.File).absoluteFilePath()); });
    return app.exec();
}
