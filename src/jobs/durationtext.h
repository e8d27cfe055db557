#pragma once
#include <QString>
#include <optional>

// "MM:SS" of a duration, hours dropped (3723 s -> "02:03").
QString durationText(std::optional<double> seconds);
