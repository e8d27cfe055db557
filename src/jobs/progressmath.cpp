/*
 * Turns a progress report into the bar's next value and text; a percent below 0 or from 100 up
 * gives 100 and raises the offset.
 */
#include "jobs/progressmath.h"
#include <cmath>

BarUpdate computeBar(double percent, int offset, int maximum, int current)
{
    BarUpdate update;
    if (percent >= 0 && percent < 100) {
        update.value = static_cast<int>(std::trunc(percent + offset));
    } else {
        update.raiseOffset = true;
        update.value = 100;
    }
    update.shown = (update.value >= 0 && update.value <= maximum) ? update.value : current;

    // Scales 110 to 100%: 107 reads as 97%.
    const int completion = maximum == 110 ? update.shown * 100 / 110 : update.shown;
    update.completionText = QStringLiteral("Completed: ") + QString::number(completion) + QLatin1Char('%');
    update.completed = update.shown == maximum;
    return update;
}
