/*
 * Makes the pipe with mkfifo, for its owner alone; a path already taken fails with the system's
 * reason.
 */
#include "support/pipefile.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool makePipeFile(const QString &path, QString *why)
{
    if (mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
        return true;
    *why = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
