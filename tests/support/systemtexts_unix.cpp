#include "support/systemtexts.h"
#include <cerrno>
#include <cstring>
#include <netdb.h>

namespace {
QString numbered(int number, const char *text)
{
    return QStringLiteral("[Errno %1] %2").arg(number).arg(QString::fromLocal8Bit(text));
}
} // namespace

QString SystemTexts::nameNotKnown() { return numbered(-2, gai_strerror(EAI_NONAME)); }
QString SystemTexts::nameResolution() { return numbered(-3, gai_strerror(EAI_AGAIN)); }
QString SystemTexts::refused() { return numbered(ECONNREFUSED, std::strerror(ECONNREFUSED)); }
QString SystemTexts::unreachable() { return numbered(ENETUNREACH, std::strerror(ENETUNREACH)); }
QString SystemTexts::nameTooLong() { return numbered(ENAMETOOLONG, std::strerror(ENAMETOOLONG)); }
