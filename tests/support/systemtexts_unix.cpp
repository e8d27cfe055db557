/*
 * Asks gai_strerror at run time, so the words match the installed C library.
 */
#include "support/systemtexts.h"
#include <netdb.h>

QString SystemTexts::nameNotKnown() { return QString::fromUtf8(gai_strerror(EAI_NONAME)); }
QString SystemTexts::nameResolution() { return QString::fromUtf8(gai_strerror(EAI_AGAIN)); }
