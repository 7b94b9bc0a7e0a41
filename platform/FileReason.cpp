#include "platform/FileReason.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

QString OpenReason(const QString &Path)
{
#ifdef Q_OS_WIN
    // By its UTF-16 name: the ANSI code page may not hold every letter of it.
    const int fd = ::_wopen(reinterpret_cast<const wchar_t *>(Path.utf16()), _O_RDONLY | _O_BINARY);
#else
    const int fd = ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0)
        return qt_error_string(errno);
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    if (folder)
        return qt_error_string(EISDIR);
    QFile file(Path);
    file.open(QIODevice::ReadOnly);
    return file.errorString();
}
