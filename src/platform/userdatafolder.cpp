/*
 * Builds the path from an environment variable, or from a fixed place under the home folder when
 * that is unusable, and appends the application id.
 */
#include "platform/userdatafolder.h"
#include "buildsettings.h"

#include <QDir>
#include <QtGlobal>

namespace {
QString dataHome()
{
#ifdef Q_OS_WIN
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return QDir::fromNativeSeparators(local);
    return QDir::homePath() + QStringLiteral("/AppData/Local");
#else
    // Under the XDG base directory rules a relative value is invalid and ignored.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
#endif
}
} // namespace

QString userDataFolder()
{
    // cleanPath drops doubled slashes, so a base of "/data/" gives the same folder as "/data".
    return QDir::cleanPath(dataHome() + QLatin1Char('/') + QLatin1String(BuildSettings::applicationId));
}
