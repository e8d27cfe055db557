#pragma once
#include <QString>

// How one progress report moves a row's bar.
struct BarUpdate {
    bool raiseOffset = false; // the worker's offset becomes 100
    int value = 0;            // the value to set (the bar ignores values outside its range)
    int shown = 0;            // the bar's value after the set
    QString completionText;   // "Completed: N%"
    bool completed = false;
};

// `current` is the bar's value before the report: a value outside 0..maximum
// leaves it there, and the completion text follows what the bar shows.
BarUpdate computeBar(double percent, int offset, int maximum, int current = 0);
