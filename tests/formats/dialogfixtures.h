#pragma once
// Small engine information records for driving the format dialog.
#include "engine/engineinstance.h"
#include "formats/mediainfo.h"
#include <QVariantList>
#include <optional>

namespace fixtures {

inline MediaFormat format(const char *id, const char *ext, const char *resolution,
                          std::optional<double> filesize, std::optional<double> tbr)
{
    MediaFormat f;
    f.format_id = QString::fromLatin1(id);
    if (ext)
        f.ext = QString::fromLatin1(ext);
    f.filesize = filesize;
    f.tbr = tbr;
    f.resolution = QString::fromLatin1(resolution);
    return f;
}

inline MediaInfo info(const QList<MediaFormat> &formats, std::optional<double> duration = 213.0)
{
    MediaInfo i;
    i.title = QStringLiteral("A short clip");
    i.duration = duration;
    i.formats = formats;
    i.thumbnail = QStringLiteral("http://127.0.0.1:9/thumb.jpg");
    return i;
}

// Three audio-only formats, webm video of three heights and an mp4 that is left out.
inline MediaInfo webmHeightsWithM4a(std::optional<double> duration = 213.0)
{
    return info({format("249", "webm", "audio only", 1234567, 50.3),
                 format("251", "webm", "audio only", std::nullopt, 130.5),
                 format("140", "m4a", "audio only", 3456789, 129.5),
                 format("278", "webm", "256x144", 2000000, 80),
                 format("134", "mp4", "640x360", 9000000, 600),
                 format("247", "webm", "1280x720", 20000000, 1500),
                 format("302", "webm", "1280x720", std::nullopt, 2500),
                 format("243", "webm", "640x360", 8000000, 700)},
                duration);
}

// mp4 only, no audio at all.
inline MediaInfo mp4WithoutSizes()
{
    return info({format("F1", "mp4", "640x360", std::nullopt, 800),
                 format("F2", "mp4", "1280x720", std::nullopt, std::nullopt),
                 format("F3", "mp4", "unknown", std::nullopt, std::nullopt)},
                95.0);
}

// Several m4a formats, none with id 140, the last without a size.
inline MediaInfo m4aWithout140()
{
    return info({format("247", "webm", "1280x720", 20000000, 1500),
                 format("139", "m4a", "audio only", 1000000, 48),
                 format("141", "m4a", "audio only", std::nullopt, 256)});
}

// "140" wins although another m4a comes after it; the last one gives the size.
inline MediaInfo m4a140NotLast()
{
    return info({format("247", "webm", "1280x720", 20000000, 1500),
                 format("140", "m4a", "audio only", 3000000, 128),
                 format("141", "m4a", "audio only", 5000000, 256)});
}

// A format called 140 that is no m4a does not count as the merge stream.
inline MediaInfo id140NotM4a()
{
    return info({format("247", "webm", "1280x720", 20000000, 1500),
                 format("140", "mp4", "audio only", 1000, 128),
                 format("139", "m4a", "audio only", 48576, 48)});
}

// Nothing to show as video.
inline MediaInfo audioOnly()
{
    return info({format("251", "webm", "audio only", 2097152, 130),
                 format("140", "m4a", "audio only", 1048576, 128)});
}

// Twelve mp4 heights, no webm, no audio.
inline MediaInfo twelveHeights()
{
    QList<MediaFormat> formats;
    for (int i = 1; i <= 12; ++i) {
        const QByteArray id = QByteArray::number(100 + i);
        const QByteArray res = "640x" + QByteArray::number(100 * i);
        formats.append(format(id.constData(), "mp4", res.constData(), 1000.0 * i, std::nullopt));
    }
    return info(formats);
}

// The analysis worker's success form for `row`.
inline QVariantList successForm(const MediaInfo &i, const QString &url, int row)
{
    return {QVariant::fromValue(i), url, row, QVariant::fromValue(EngineInstance::fromMediaInfo(i))};
}

} // namespace fixtures
