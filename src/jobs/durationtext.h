#pragma once
#include <QString>
#include <optional>

// "MM:SS" of a duration, hours dropped (3723 s -> "02:03"). A missing
// duration, or one no video can have (negative, NaN, infinite), reads "--:--".
QString durationText(std::optional<double> seconds);
