#pragma once

#include "app/CliArguments.h"

#include <QString>
#include <QStringList>

// What the command line asks of the editor: lumo [FILE], lumo --help,
// lumo --version. Read before the application object exists, so that the
// answers need no display.
struct TLumoArguments
{
    enum class TAction { Run, Help, Version };
    TAction Action = TAction::Run;
    // The file to open at start; empty for a new text.
    QString File;
};

// Reads the arguments after the program's name. "--" ends the options, so
// that a name beginning with "-" can follow. Qt's own options (-platform
// NAME, -style NAME and the others every Qt program takes) are passed over:
// the application object reads them. Throws TUsageError.
TLumoArguments ParseLumoArguments(const QStringList &Args);

// What lumo --help prints.
extern const char LumoUsage[];
