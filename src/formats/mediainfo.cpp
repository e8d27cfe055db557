#include "formats/mediainfo.h"

MediaInfo mediaInfoFromJson(const QJsonObject &) { return {}; }
MediaInfo mediaInfoFromJson(const QByteArray &) { return {}; }
