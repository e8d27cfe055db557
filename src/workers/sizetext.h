#pragma once
#include <QString>
#include <optional>

// Human-readable byte counts ("1.50MB") and transfer rates ("  1.50KB/s").
QString format_bytes(std::optional<double> value);
QString format_bytes(const QString &decimalText);
QString format_speed(std::optional<double> bytesPerSecond);
