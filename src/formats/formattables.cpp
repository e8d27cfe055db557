/*
 * Turns one video's format list into the parallel string lists behind a video table and an audio
 * table. buildFormatTables runs its passes over one shared FormatTables: flags first, then heights
 * and the m4a size, then the rows. The height scan reads the flags, and the video rows read the
 * sorted heights and the m4a size, so those steps cannot be swapped. Resolution texts are fetched
 * once and matched to the formats by index throughout.
 */
#include "formats/formattables.h"

#include "workers/sizetext.h"

#include <QVector>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

// Matched exactly, case included, against the resolution text, so the spelling decides which table
// a format lands in.
const QString kAudioOnly = QStringLiteral("audio only");
const QString kUnknown = QStringLiteral("unknown");
const QString kNoHeight = QStringLiteral("--");
const QString kNotAvailable = QStringLiteral("N/A");

// A format without an extension matches nothing.
bool hasExt(const MediaFormat &f, const char *ext) { return f.ext && *f.ext == QLatin1String(ext); }

// The engine's resolution text is asked once per format: the engine may be slow to answer.
QStringList resolutionTexts(const QList<MediaFormat> &formats, const ResolutionOf &resolutionOf)
{
    // Entry i belongs to formats.at(i); the later scans rely on that. Without a resolutionOf
    // function the text stored in the format is used.
    QStringList texts;
    for (const MediaFormat &f : formats)
        texts.append(resolutionOf ? resolutionOf(f) : f.resolution);
    return texts;
}

bool allDigits(const QString &text)
{
    // The empty text is refused first, as all_of is true for an empty range. Only ASCII digits
    // pass, so a sign or a space is refused.
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The height after the "x" of "1280x720". The engine writes "720p" when it
// knows the height but not the width: that height counts too, or such a
// video would be offered as usable and then show no row. "1280x?" names no
// height.
std::optional<int> heightOf(const QString &resolution)
{
    // Stays empty for a text of neither shape, which then yields no height.
    QString digits;
    const int x = resolution.indexOf(QLatin1Char('x'));
    if (x >= 0)
        digits = resolution.mid(x + 1);
    else if (resolution.endsWith(QLatin1Char('p')))
        digits = resolution.chopped(1);
    bool ok = false;
    const int height = digits.toInt(&ok);
    // toInt alone would take "+720", and allDigits alone would take a number too large for int, so
    // both must agree.
    return allDigits(digits) && ok ? std::optional<int>(height) : std::nullopt;
}

// Must see the whole list before isCandidate judges a single format: a webm at the end rules out
// an mp4 at the start.
void scanFlags(const QList<MediaFormat> &formats, FormatTables &t)
{
    QString lastM4aId;
    for (const MediaFormat &f : formats) {
        t.hasWebm = t.hasWebm || hasExt(f, "webm");
        t.hasMp4 = t.hasMp4 || hasExt(f, "mp4");
        t.has140 = t.has140 || (hasExt(f, "m4a") && f.format_id == QLatin1String("140"));
        if (hasExt(f, "m4a"))
            lastM4aId = f.format_id;
    }
    // Id "140" wins wherever it stands among the m4a formats; failing that the last m4a is taken,
    // and without an m4a the id stays empty.
    t.audioFormat = t.has140 ? QStringLiteral("140") : lastM4aId;
}

// The type of the result carries meaning: videoSizeText takes a text to mean that the size is not
// known.
QVariant sizeValue(const std::optional<double> &filesize)
{
    if (!filesize)
        return QStringLiteral("UnKnown");
    const double bytes = *filesize;
    // A whole size becomes an integer, so 1234.0 gives 1234 while 1234.5 stays a double. The limit
    // keeps the cast within qlonglong, outside which its result is undefined.
    if (std::trunc(bytes) == bytes && std::fabs(bytes) < 9.2e18)
        return QVariant(static_cast<qlonglong>(bytes));
    return QVariant(bytes);
}

bool isCandidate(const MediaFormat &f, const QString &resolution, const FormatTables &t)
{
    if (resolution == kAudioOnly || resolution == kUnknown)
        return false;
    // One container is offered per video: webm if the list has it, else mp4, else flv. With webm
    // and mp4 both present, the mp4 formats are refused.
    return (hasExt(f, "webm") && t.hasWebm) || (hasExt(f, "mp4") && !t.hasWebm)
        || (hasExt(f, "flv") && !t.hasWebm && !t.hasMp4);
}

// Size estimate from the bit rate over the duration's whole seconds; none
// without a bit rate or without a duration to multiply it by.
std::optional<double> estimate(const MediaFormat &f, const std::optional<double> &duration)
{
    if (!f.tbr || !duration)
        return std::nullopt;
    // A tbr of 1000 over 60.9 s gives 1000 * 60 * 1024 / 8 = 7680000 bytes.
    const double wholeSeconds = std::trunc(*duration);
    return *f.tbr * wholeSeconds * 1024 / 8;
}

QString videoSizeText(const MediaFormat &f, const QVariant &m4aSize, const std::optional<double> &duration)
{
    // A known size gets the known m4a size added, so 5000000 with an m4a of 1000000 is shown as
    // 6000000 bytes. An estimate is shown as it is.
    if (f.filesize) {
        const bool m4aKnown = m4aSize.userType() != QMetaType::QString;
        return format_bytes(m4aKnown ? *f.filesize + m4aSize.toDouble() : *f.filesize);
    }
    const std::optional<double> bytes = estimate(f, duration);
    return bytes ? format_bytes(bytes) : kNotAvailable;
}

QString audioSizeText(const MediaFormat &f, const std::optional<double> &duration)
{
    if (f.filesize)
        return format_bytes(f.filesize);
    const std::optional<double> bytes = estimate(f, duration);
    return bytes ? format_bytes(bytes) : kNotAvailable;
}

// Which format index each table key stands for, so rows can reuse the resolution texts.
using KeyIndex = QMap<QString, int>;

void scanHeights(const QList<MediaFormat> &formats, const QStringList &resolutions, FormatTables &t, KeyIndex &keyIndex)
{
    QVector<int> heights;
    int unknownCount = 0;
    for (int i = 0; i < formats.size(); ++i) {
        const MediaFormat &f = formats.at(i);
        const QString &r = resolutions.at(i);
        if (hasExt(f, "m4a")) {
            t.hasM4a = true;
            t.m4aSize = sizeValue(f.filesize);
        }
        // isCandidate refuses "unknown", so no format is counted both here and below.
        const std::optional<int> height = isCandidate(f, r, t) ? heightOf(r) : std::nullopt;
        if (height) {
            heights.append(*height);
            // The key is made from the number, not cut from the text, so it equals what toString
            // gives for the int in ssList. Two formats of height 720 share the key "720": the
            // later one fills it, while ssList gets an entry for each.
            t.formats2.insert(QString::number(*height), f);
            keyIndex.insert(QString::number(*height), i);
        }
        if (r == kUnknown) {
            ++unknownCount;
            t.formats2.insert(kNoHeight, f);
            keyIndex.insert(kNoHeight, i);
        }
    }
    std::sort(heights.begin(), heights.end(), std::greater<int>());
    for (int h : heights)
        t.ssList.append(h);
    for (int n = 0; n < unknownCount; ++n)
        t.ssList.append(kNoHeight);
}

void buildVideoRows(const QStringList &resolutions, const std::optional<double> &duration, const KeyIndex &keyIndex,
                    FormatTables &t)
{
    for (const QVariant &entry : std::as_const(t.ssList)) {
        const QString key = entry.toString();
        // Each entry of ssList was added along with its key in formats2 and keyIndex, so both
        // lookups find their format.
        const MediaFormat &f = t.formats2[key];
        t.text0List.append(f.format_id);
        t.text1List.append(QStringLiteral("mp4"));
        t.text2List.append(resolutions.at(keyIndex.value(key)));
        t.text3List.append(key);
        t.text4List.append(videoSizeText(f, t.m4aSize, duration));
    }
}

void buildAudioRows(const QList<MediaFormat> &formats, const QStringList &resolutions,
                    const std::optional<double> &duration, FormatTables &t)
{
    // Audio rows keep the order of the format list, unlike the sorted video rows. The four lists
    // grow together, since row n is entry n of each.
    for (int i = 0; i < formats.size(); ++i) {
        if (resolutions.at(i) != kAudioOnly)
            continue;
        const MediaFormat &f = formats.at(i);
        t.text0audioList.append(f.format_id);
        t.text1audioList.append(f.ext.value_or(QString()));
        t.text3audioList.append(kAudioOnly);
        t.text2audioList.append(audioSizeText(f, duration));
    }
}

} // namespace

FormatTables buildFormatTables(const MediaInfo &info, const ResolutionOf &resolutionOf)
{
    FormatTables t;
    // A record without a format list gives empty tables, not an error.
    const QList<MediaFormat> formats = info.formats.value_or(QList<MediaFormat>());
    const QStringList resolutions = resolutionTexts(formats, resolutionOf);
    KeyIndex keyIndex;
    scanFlags(formats, t);
    scanHeights(formats, resolutions, t, keyIndex);
    buildVideoRows(resolutions, info.duration, keyIndex, t);
    buildAudioRows(formats, resolutions, info.duration, t);
    return t;
}
