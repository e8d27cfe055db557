#pragma once
#include <QString>
#include <optional>

// Human-readable byte counts ("1.50MB") and transfer rates ("  1.50KB/s").
//
// Values no size can take (negative, NaN, infinite, text that is not a
// decimal number) read as "N/A", like an unknown size; a speed of that kind
// reads like an unknown speed. Sizes of 1024^9 bytes and more stay in YB.
QString format_bytes(std::optional<double> value);
QString format_bytes(const QString &decimalText);
QString format_speed(std::optional<double> bytesPerSecond);
