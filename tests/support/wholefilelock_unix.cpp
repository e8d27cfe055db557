#include "support/wholefilelock.h"
#include <QFile>
#include <fcntl.h>
#include <sys/file.h>

bool lockWholeFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_APPEND, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX) == 0; // kept open until the process ends
}
