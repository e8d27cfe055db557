#pragma once
#include "formats/formattables.h"
#include "formats/mediainfo.h"
#include <QString>
#include <QVariantList>

// One format rule for every chosen entry of a list.
struct ListRule {
    int height = 2160;      // best at or below it, else the lowest above
    bool audio = false;     // audio only instead of a height
    bool thumbnail = false;
    bool subtitles = false;
};

// The FormatChoice that the rule picks from the tables of `info`: the one a
// format dialog left at its defaults would give, with the rule's row chosen
// in it. Empty when nothing fits: no video row in video mode, no audio row
// in audio mode.
QVariantList choiceByRule(const MediaInfo &info, const ResolutionOf &resolutionOf, const ListRule &rule,
                          const QString &folder, const QString &url, int row);
