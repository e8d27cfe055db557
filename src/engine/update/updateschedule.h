#pragma once
#include <QDateTime>

// Whether the automatic update check is due: at most once a day. A last
// check in the future (the clock was set back) does not hold checks off
// for good.
bool updateCheckDue(const QDateTime &lastCheck, const QDateTime &now);
