#pragma once

#include <QString>

// Why the system refused to open a file, in its own words ("No such file or
// directory", "Permission denied", "Is a directory"; Qt's translation of the
// commonest where one is installed, as in the reasons Qt's files give), for
// the error texts that name the file: "Cannot open file X: reason".
QString OpenReason(const QString &Path);
