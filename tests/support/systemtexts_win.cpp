#include "support/systemtexts.h"

// Python on Windows says the same for every resolver failure.
QString SystemTexts::nameNotKnown() { return QStringLiteral("getaddrinfo failed"); }
QString SystemTexts::nameResolution() { return QStringLiteral("getaddrinfo failed"); }
