#pragma once

#include <QString>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// The system's words for a failure, as the program shows them. A file that
// cannot be opened gets the C library's words for its errno; a file that
// cannot be created gets what Qt's file engine reports, which under Windows
// is Windows' own error and its words.
inline QString OpenWords(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

inline QString CreateWords(int error)
{
#ifdef Q_OS_WIN
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return qt_error_string(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
        return qt_error_string(ERROR_ACCESS_DENIED);
    default:
        break;
    }
#endif
    return qt_error_string(error);
}
