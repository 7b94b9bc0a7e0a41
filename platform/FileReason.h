#pragma once

#include <QString>

// Why the system refused a file, in its own words ("No such file or
// directory", "Permission denied", "Is a directory"), for the error texts
// that name the file: "Cannot open file X: reason".
QString OpenReason(const QString &Path);
