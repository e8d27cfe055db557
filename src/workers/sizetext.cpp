#include "workers/sizetext.h"

#include <QLocale>
#include <array>
#include <charconv>
#include <cmath>

namespace {

const std::array<const char *, 9> kSuffixes = {"B", "KB", "MB", "GB", "TB", "PB", "EB", "ZB", "YB"};
constexpr int kSpeedWidth = 10;

bool isShowableSize(double value) { return std::isfinite(value) && value >= 0.0; }

int unitExponent(double value)
{
    if (value == 0.0)
        return 0;
    // The unit comes from the logarithm before any rounding, so a value just
    // below a power of 1024 keeps the lower unit (1048575 -> 1024.00KB).
    const double exponent = std::trunc(std::log(value) / std::log(1024.0));
    if (exponent < 0.0)
        return 0;
    return exponent > 8.0 ? 8 : static_cast<int>(exponent);
}

// Two decimals with C rounding of the exact binary value (1152 bytes is
// 1.125KB and shows as 1.12KB), independent of the user's locale.
QString twoDecimals(double value)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

} // namespace

QString format_bytes(std::optional<double> value)
{
    if (!value || !isShowableSize(*value))
        return QStringLiteral("N/A");
    const int exponent = unitExponent(*value);
    const double shown = *value / std::pow(1024.0, exponent);
    return twoDecimals(shown) + QLatin1String(kSuffixes[exponent]);
}

QString format_bytes(const QString &decimalText)
{
    // Plain decimal notation only: "1,000" is not a thousand here.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(decimalText.trimmed(), &ok);
    return format_bytes(ok ? std::optional<double>(value) : std::nullopt);
}

QString format_speed(std::optional<double> bytesPerSecond)
{
    if (!bytesPerSecond || !isShowableSize(*bytesPerSecond))
        return QStringLiteral("---b/s").rightJustified(kSpeedWidth);
    return (format_bytes(bytesPerSecond) + QStringLiteral("/s")).rightJustified(kSpeedWidth);
}
