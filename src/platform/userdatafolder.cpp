/*
 * Joins the platform's data folder and the application id into one cleaned path.
 */
#include "platform/userdatafolder.h"
#include "platform/userdatafolder_p.h"
#include "buildsettings.h"

#include <QDir>

QString userDataFolder()
{
    return QDir::cleanPath(userDataHome() + QLatin1Char('/') + QLatin1String(BuildSettings::applicationId));
}
