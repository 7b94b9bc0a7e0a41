#include "text/FileReason.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

QString OpenReason(const QString &Path)
{
#ifdef Q_OS_WIN
    // Windows refuses to open a folder as "permission denied"; it is named
    // for what it is, as on Linux.
    if (QFileInfo(Path).isDir())
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    // By its UTF-16 name: the ANSI code page may not hold every letter of it.
    const int fd = ::_wopen(reinterpret_cast<const wchar_t *>(Path.utf16()), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
#endif
    // The C library's words for its errno: under Windows qt_error_string()
    // would read the number as one of Windows' own error codes.
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    if (folder)
        return QString::fromLocal8Bit(std::strerror(EISDIR));
    QFile file(Path);
    file.open(QIODevice::ReadOnly);
    return file.errorString();
}
