/*
 * Replaces files with rename and flushes them with fsync.
 */
#include "platform/wholefile.h"
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

// rename(2) replaces the old file atomically.
bool replaceFile(const QString &from, const QString &to, QString *error)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = qt_error_string(errno);
    return false;
}

bool syncToDisk(QFile &file)
{
    // flush() first hands Qt's own buffer to the kernel; fsync alone would miss those bytes.
    return file.flush() && ::fsync(file.handle()) == 0;
}
