#pragma once
#include "formats/formattables.h"
#include "formats/mediainfo.h"
#include "lists/listrule.h"
#include <QString>
#include <QVariantList>

// The FormatChoice that the rule picks from the tables of `info`: the one a
// format dialog left at its defaults would give, with the rule's row chosen
// in it. Empty when nothing fits: no video row in video mode, no audio row
// in audio mode.
QVariantList choiceByRule(const MediaInfo &info, const ResolutionOf &resolutionOf, const ListRule &rule,
                          const QString &folder, const QString &url, int row);
