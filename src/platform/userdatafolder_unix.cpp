#include "platform/userdatafolder_p.h"
#include <QDir>

QString userDataHome()
{
    // Under the XDG base directory rules a relative value is invalid and ignored.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}
