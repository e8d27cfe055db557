#pragma once
#include <QString>

// The resolver's own words, which the engine passes on, as Python gets them
// on this platform: gai_strerror's on Linux, Python's own on Windows.
namespace SystemTexts {
QString nameNotKnown();   // no such host
QString nameResolution(); // no answer for now
} // namespace SystemTexts
