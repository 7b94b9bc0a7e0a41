#pragma once

#include <QString>

#include <cerrno>
#include <cstring>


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
    // Windows' ERROR_PATH_NOT_FOUND and ERROR_ACCESS_DENIED (<windows.h>
    // would rename the message box of the tests to MessageBoxW).
    constexpr int PathNotFound = 3;
    constexpr int AccessDenied = 5;
    // Windows' words end in a full stop, which the messages do not double.
    const auto words = [](int code) {
        QString text = qt_error_string(code);
        if (text.endsWith(u'.'))
            text.chop(1);
        return text;
    };
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return words(PathNotFound);
    case EACCES:
    case EPERM:
        return words(AccessDenied);
    default:
        break;
    }
#endif
    return qt_error_string(error);
}
