#include "desktop/runtimefolder.h"
#include <QDir>
#include <QFile>
#ifndef Q_OS_WIN
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
// Named pipes need no folder; the caller names them per user.
QString RuntimeFolder::privateFolder() { return QDir::tempPath(); }
bool RuntimeFolder::isPrivate(const QString &) { return true; }
bool RuntimeFolder::makePrivate(const QString &) { return true; }
#else
namespace {
QString userName()
{
    if (const passwd *entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}
} // namespace

bool RuntimeFolder::isPrivate(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

bool RuntimeFolder::makePrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivate(path);
}

QString RuntimeFolder::privateFolder()
{
    // A relative value is invalid and ignored (it would name a folder below
    // whatever the current folder happens to be).
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(session) && isPrivate(session))
        return session;
    // Where Qt's own programs look without a session folder. Someone else may
    // have made it first (the temporary folder is shared): then it is not ours.
    const QString own = QDir::tempPath() + QStringLiteral("/runtime-") + userName();
    if (makePrivate(own))
        return own;
    return QString();
}
#endif
