#include "platform/localpath.h"
#include <QDir>

bool isLocalAbsoluteFolder(const QString &folder)
{
    return QDir::isAbsolutePath(folder);
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/'));
}
