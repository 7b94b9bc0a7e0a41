#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// A folder that refuses new files while this lives: read-only for a normal
// user; for root, whom permission bits do not stop, made immutable, which
// some file systems do not allow (Locked() is then false). On Windows a
// folder's read-only mark does not stop new files, so it is never locked.
class TLockedFolder
{
public:
    explicit TLockedFolder(QString folder) : FFolder(std::move(folder))
    {
#ifdef Q_OS_WIN
        return;
#endif
        if (FRoot)
            FLocked = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), FFolder}) == 0;
        else
            FLocked = QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::ExeOwner);
    }
    ~TLockedFolder()
    {
        if (!FLocked)
            return;
        if (FRoot)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FFolder});
        else
            QFile::setPermissions(FFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    TLockedFolder(const TLockedFolder &) = delete;
    TLockedFolder &operator=(const TLockedFolder &) = delete;

    bool Locked() const { return FLocked; }

private:
    QString FFolder;
#ifdef Q_OS_WIN
    bool FRoot = false;
#else
    bool FRoot = ::geteuid() == 0;
#endif
    bool FLocked = false;
};
