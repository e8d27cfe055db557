#pragma once
#include <QString>

// How one progress report moves a row's bar.
struct BarUpdate {
    bool raiseOffset = false; // the worker's offset becomes 100
    int value = 0;            // the value to set (the bar ignores values outside its range)
    QString completionText;   // "Completed: N%"
    bool completed = false;
};

BarUpdate computeBar(double percent, int offset, int maximum);
