/*
 * Turns the engine's JSON record into a MediaInfo. The byte overload parses the text and hands the
 * object to the other overload, which reads the fields by key and has the format list built entry
 * by entry. Bad input does not stop the reading: a value that is missing or of the wrong kind
 * stays absent, or becomes an empty string in the two plain text fields of a format.
 */
#include "formats/mediainfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <cmath>

namespace {

// A null or missing key, or one of the wrong kind, is simply not there.
std::optional<QString> optionalText(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<double> optionalNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

// Ids are compared as text; an id sent as the number 140 must read "140", not "140.0".
QString idText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return QString();
    const double number = value.toDouble();
    // Below 2^53 a whole double is exact and fits qint64, so 140.0 gives "140"; 137.5 keeps its
    // fraction through the shortest text below.
    if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

MediaFormat mediaFormatFromJson(const QJsonObject &json)
{
    MediaFormat format;
    format.format_id = idText(json.value(QStringLiteral("format_id")));
    format.ext = optionalText(json.value(QStringLiteral("ext")));
    format.filesize = optionalNumber(json.value(QStringLiteral("filesize")));
    format.tbr = optionalNumber(json.value(QStringLiteral("tbr")));
    format.resolution = json.value(QStringLiteral("resolution")).toString();
    return format;
}

std::optional<QList<MediaFormat>> formatsFromJson(const QJsonValue &value)
{
    // Without an array the list is absent, while an empty array gives a list that is present but
    // empty. Entries that are not objects are dropped.
    if (!value.isArray())
        return std::nullopt;
    QList<MediaFormat> formats;
    const QJsonArray entries = value.toArray();
    for (const QJsonValue &entry : entries) {
        if (entry.isObject())
            formats.append(mediaFormatFromJson(entry.toObject()));
    }
    return formats;
}

} // namespace

MediaInfo mediaInfoFromJson(const QJsonObject &json)
{
    MediaInfo info;
    info.title = optionalText(json.value(QStringLiteral("title")));
    info.duration = optionalNumber(json.value(QStringLiteral("duration")));
    info.formats = formatsFromJson(json.value(QStringLiteral("formats")));
    info.thumbnail = optionalText(json.value(QStringLiteral("thumbnail")));
    info.id = optionalText(json.value(QStringLiteral("id")));
    info.extractor_key = optionalText(json.value(QStringLiteral("extractor_key")));
    return info;
}

MediaInfo mediaInfoFromJson(const QByteArray &json)
{
    // Bytes that do not parse give a null document, whose object is empty, so the result has all
    // its fields absent.
    return mediaInfoFromJson(QJsonDocument::fromJson(json).object());
}
