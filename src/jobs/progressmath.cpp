#include "jobs/progressmath.h"

BarUpdate computeBar(double, int, int) { return {}; }
