/*
 * Resolves an image name to a working-directory file or a compiled-in resource, looking afresh on
 * each call.
 */
#include "app/imagepath.h"
#include <QFileInfo>

QString imagePath(const QString &bareName)
{
    if (QFileInfo(bareName).isFile())
        return bareName;
    return QStringLiteral(":/images/") + bareName;
}

QString borderImage(const QString &bareName)
{
    return QStringLiteral("border-image:url(") + imagePath(bareName) + QLatin1Char(')');
}
