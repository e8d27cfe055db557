#include "formats/rulechoice.h"
#include "formats/choicefields.h"

namespace {
// The video row for `height`: the tallest at or below it, else the lowest
// above it; a table of unknown heights only gives its first row. -1 when
// the table has no row.
int videoRowFor(const QVariantList &heights, int height)
{
    int lowestAbove = -1;
    int firstUnknown = -1;
    // Known heights come first, tallest first; the "--" rows follow them.
    for (int i = 0; i < heights.size(); ++i) {
        const QVariant &entry = heights.at(i);
        if (entry.userType() != QMetaType::Int) {
            if (firstUnknown < 0)
                firstUnknown = i;
            continue;
        }
        if (entry.toInt() <= height)
            return i;
        lowestAbove = i;
    }
    return lowestAbove >= 0 ? lowestAbove : firstUnknown;
}
} // namespace

QVariantList choiceByRule(const MediaInfo &info, const ResolutionOf &resolutionOf, const ListRule &rule,
                          const QString &folder, const QString &url, int row)
{
    const FormatTables tables = buildFormatTables(info, resolutionOf);
    ChoiceFields fields;
    fields.folder = folder;
    fields.url = url;
    fields.duration = info.duration;
    fields.row = row;
    fields.audio = rule.audio;
    fields.thumbnail = rule.thumbnail;
    fields.subtitles = rule.subtitles;
    // The dialog preselects the first audio row; video mode keeps its ext.
    fields.audioExt = tables.text1audioList.value(0);
    if (rule.audio) {
        // The engine lists formats worst to best.
        const int best = tables.text0audioList.size() - 1;
        if (best < 0)
            return {};
        fields.formatId = tables.text0audioList.at(best);
        fields.sizeText = tables.text2audioList.value(best);
        fields.audioExt = tables.text1audioList.value(best);
    } else {
        const int chosen = videoRowFor(tables.ssList, rule.height);
        if (chosen < 0 || chosen >= tables.text0List.size())
            return {};
        fields.formatId = tables.text0List.at(chosen);
        fields.sizeText = tables.text4List.value(chosen);
    }
    return formatChoice(tables, fields);
}
