/*
 * Turns the device number that stat reports for a folder into text; an empty path and a failed
 * call both give a null string, so two failures compare equal.
 */
#include "platform/folderdevice.h"
#include <QFile>
#include <sys/stat.h>
#include <sys/types.h>

QString folderDevice(const QString &folder)
{
    if (folder.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    struct _stat64 info {};
    if (_wstat64(reinterpret_cast<const wchar_t *>(folder.utf16()), &info) != 0)
        return QString();
#else
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return QString();
#endif
    return QString::number(static_cast<quint64>(info.st_dev));
}
