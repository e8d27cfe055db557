/*
 * Compares whole seconds, so a check exactly 86400 seconds old is due.
 */
#include "engine/update/updateschedule.h"

bool updateCheckDue(const QDateTime &lastCheck, const QDateTime &now)
{
    if (!lastCheck.isValid())
        return true;
    const qint64 since = lastCheck.secsTo(now);
    return since < 0 || since >= 24 * 60 * 60;
}
