#pragma once
#include "formats/formattables.h"
#include <QVariantMap>
#include <optional>

// Engine settings of an analysis; `proxy` only when a port was found.
QVariantMap analysisSettings(const std::optional<QString> &proxyPort);
// True when some format can be offered as video (resolution "unknown", or a
// real resolution with ext webm or mp4).
bool hasUsableVideoFormat(const MediaInfo &info, const ResolutionOf &resolutionOf);
// The same for an entry of a list, which may be audio alone (a podcast's
// episode): some format usable for video, or some audio-only format.
bool hasUsableListFormat(const MediaInfo &info, const ResolutionOf &resolutionOf);
