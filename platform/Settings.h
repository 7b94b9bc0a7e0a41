#pragma once

#include <QSettings>
#include <memory>

// The program's settings, kept in the user's configuration folder as one
// INI file on every system ($XDG_CONFIG_HOME/lumo/lumo.ini here,
// %APPDATA%\lumo\lumo.ini under Windows) rather than in the registry or a
// folder named after the maker. Tests point QSettings::setPath at a folder of their own.
std::unique_ptr<QSettings> OpenSettings();
