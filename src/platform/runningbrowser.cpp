/*
 * Compares the names a browser can run under with the names of running processes, ignoring case;
 * an unknown browser never matches.
 */
#include "platform/runningbrowser.h"

bool RunningBrowser::isRunning(const QString &browser)
{
    const QStringList names = programNames(browser);
    if (names.isEmpty())
        return false;
    for (const QString &process : ownProcessNames())
        if (names.contains(process, Qt::CaseInsensitive))
            return true;
    return false;
}
