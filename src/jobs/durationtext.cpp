#include "jobs/durationtext.h"

QString durationText(std::optional<double>) { return QString(); }
