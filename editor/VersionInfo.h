#pragma once

#include <QString>
#include <QStringList>

// The version record of the program, in Russian.
namespace VersionInfo {
// From the build (CMake project version).
inline QString FileVersion() { return QStringLiteral(LUMO_VERSION); }
inline QString ProductVersion() { return QStringLiteral(LUMO_PRODUCT_VERSION); }
inline QString CompanyName() { return QStringLiteral("Лимарис"); }
inline QString FileDescription() { return QStringLiteral("Сервисное рограммное обеспечение"); }
inline QString OriginalFilename() { return QStringLiteral("Lumo.exe"); }
inline QString InternalName() { return QStringLiteral("Lumo.exe"); }
// What the About box writes: "1.0" and "1.1" of file version 1.0.1.1.
inline QString AboutVersionText()
{
    const QStringList parts = FileVersion().split(QLatin1Char('.'));
    return QStringLiteral("Версия : %1.%2  (Сборка %3.%4)").arg(parts.value(0), parts.value(1), parts.value(2), parts.value(3));
}
} // namespace VersionInfo
