// The kernel lock on Linux and other Unix systems: flock.
#include "platform/kernellock.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The system's reason in its own English words, whatever the locale:
// strerror would give the user's language, which a report read by others
// (or matched by a program) must not depend on.
QString reasonOf(int error)
{
    const char *words = strerrordesc_np(error);
    if (!words)
        return QStringLiteral("error %1").arg(error);
    QString reason = QString::fromLatin1(words);
    // "Permission denied" reads "cannot open x: permission denied".
    if (reason.size() > 1 && reason.at(1).isLower())
        reason[0] = reason.at(0).toLower();
    return reason;
}
} // namespace

KernelLock::Handle KernelLock::openFile(const QString &path, bool create, QString *reason)
{
    // Read-only is enough for flock, and lets a copy mark an engine file it
    // may not write. Non-blocking: a pipe put at the path must not hold the
    // open; for a regular file it means nothing.
    const int flags = (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        *reason = reasonOf(errno);
    return fd < 0 ? kNoHandle : Handle(fd);
}

KernelLock::Taken KernelLock::lockFile(Handle handle, Mode mode, QString *reason)
{
    // flock, not a record lock: a record lock would be dropped as soon as
    // any other descriptor of the file in this process is closed. It is the
    // lock the engine takes on its archive, too. Over NFS the kernel maps it
    // to the server's lock, which the other machine sees.
    int done;
    do
        done = ::flock(int(handle), (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
    while (done != 0 && errno == EINTR);
    if (done == 0)
        return Taken::Yes;
    if (errno == EWOULDBLOCK)
        return Taken::Busy;
    *reason = reasonOf(errno);
    return Taken::No;
}

bool KernelLock::sameFile(Handle handle, const QString &path)
{
    struct stat held, named;
    return ::fstat(int(handle), &held) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void KernelLock::closeFile(Handle handle)
{
    ::close(int(handle)); // the last descriptor of the open file lets go of its flock
}

bool KernelLock::removeFile(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}
