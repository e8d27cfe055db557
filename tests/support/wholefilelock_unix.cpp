/*
 * Locks with flock through a descriptor opened anew in each call. Such a lock belongs to that
 * opening of the file, so two openings shut each other out even within one process.
 */
#include "support/wholefilelock.h"
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <chrono>
#include <thread>

bool lockWholeFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_APPEND, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX) == 0; // kept open until the process ends
}

bool appendAfterUnlock(const QString &path, const QByteArray &line, int delayMicros)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Waits for another holder to finish, then lets go before the write below.
    bool done = ::flock(fd, LOCK_EX) == 0 && ::flock(fd, LOCK_UN) == 0;
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
    done = done && ::write(fd, line.constData(), size_t(line.size())) == line.size();
    ::close(fd);
    return done;
}
