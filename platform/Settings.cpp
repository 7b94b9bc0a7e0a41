/*
 * Opens the user's INI store; each call makes a new object, owned by the caller.
 */
#include "platform/Settings.h"

std::unique_ptr<QSettings> OpenSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("lumo"), QStringLiteral("lumo"));
}
