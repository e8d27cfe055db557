#include "support/systemtexts.h"

// Windows' own English texts, as Python on Windows shows them: its resolver
// errors in Python's words, the socket and file errors as WinError with the
// system's message.
QString SystemTexts::nameNotKnown() { return QStringLiteral("[Errno 11001] getaddrinfo failed"); }
QString SystemTexts::nameResolution() { return QStringLiteral("[Errno 11002] getaddrinfo failed"); }
QString SystemTexts::refused()
{
    return QStringLiteral("[WinError 10061] No connection could be made because the target machine actively refused it");
}
QString SystemTexts::unreachable()
{
    return QStringLiteral("[WinError 10051] A socket operation was attempted to an unreachable network");
}
QString SystemTexts::nameTooLong() { return QStringLiteral("[WinError 206] The filename or extension is too long"); }
