/*
 * Formats a duration as minutes and seconds, working in double until each part is below 60 and
 * fits an int.
 */
#include "jobs/durationtext.h"

#include <cmath>

QString durationText(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0.0)
        return QStringLiteral("--:--");
    // fmod keeps even absurdly long durations clear of integer overflow.
    const double whole = std::floor(*seconds);
    // 3723.9 s holds 62 whole minutes, and 62 modulo 60 leaves 2; the seconds are 3723 modulo 60,
    // which is 3.
    const int minutes = static_cast<int>(std::fmod(std::floor(whole / 60.0), 60.0));
    const int secs = static_cast<int>(std::fmod(whole, 60.0));
    return QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(secs, 2, 10, QLatin1Char('0'));
}
