#pragma once
#include <QString>

// The system's own words for a failure, which the engine passes on, as
// Python prints them on this platform: "[Errno N] text" on Linux,
// "[WinError N] text" or its own words on Windows.
namespace SystemTexts {
QString nameNotKnown();   // the resolver knows no such host
QString nameResolution(); // the resolver could not answer for now
QString refused();        // nothing listens on the port
QString unreachable();    // no route to the network
QString nameTooLong();    // a file name past what the file system takes
} // namespace SystemTexts
