#include "formats/rulechoice.h"
#include "formats/choicefields.h"
#include <algorithm>
#include <climits>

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

bool onlyAudio(const MediaInfo &info, const ResolutionOf &resolutionOf)
{
    const QList<MediaFormat> formats = info.formats.value_or(QList<MediaFormat>());
    return !formats.isEmpty() && std::all_of(formats.cbegin(), formats.cend(), [&](const MediaFormat &f) {
        return resolutionOf(f) == QLatin1String("audio only");
    });
}

// What the engine makes of the audio it takes out of a file with video,
// copied as it is: AAC from MP4 and the like, Opus from WebM.
QString extractedExt(const MediaFormat &f)
{
    return f.ext == QStringLiteral("webm") ? QStringLiteral("opus") : QStringLiteral("m4a");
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
    // An entry that is audio alone (a podcast's episode) comes as audio
    // whatever height the rule names.
    fields.audio = rule.audio || (tables.ssList.isEmpty() && onlyAudio(info, resolutionOf));
    fields.thumbnail = rule.thumbnail;
    fields.subtitles = rule.subtitles;
    // The dialog preselects the first audio row; video mode keeps its ext.
    fields.audioExt = tables.text1audioList.value(0);
    if (fields.audio) {
        // The engine lists formats worst to best.
        const int best = tables.text0audioList.size() - 1;
        if (best >= 0) {
            fields.formatId = tables.text0audioList.at(best);
            fields.sizeText = tables.text2audioList.value(best);
            fields.audioExt = tables.text1audioList.value(best);
            return formatChoice(tables, fields);
        }
        // No audio alone: the best file with video, whose audio the download
        // takes out of it.
        const int chosen = videoRowFor(tables.ssList, INT_MAX);
        if (chosen < 0 || chosen >= tables.text0List.size())
            return {};
        fields.formatId = tables.text0List.at(chosen);
        fields.sizeText = tables.text4List.value(chosen);
        fields.audioExt = extractedExt(tables.formats2.value(tables.ssList.at(chosen).toString()));
    } else {
        const int chosen = videoRowFor(tables.ssList, rule.height);
        if (chosen < 0 || chosen >= tables.text0List.size())
            return {};
        fields.formatId = tables.text0List.at(chosen);
        fields.sizeText = tables.text4List.value(chosen);
    }
    return formatChoice(tables, fields);
}
