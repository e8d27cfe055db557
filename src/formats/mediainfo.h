#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// One entry of the engine's format list. Absent fields stay absent.
struct MediaFormat {
    QString format_id;
    std::optional<QString> ext;
    std::optional<double> filesize;
    std::optional<double> tbr;
    // Resolution text as the engine computed it: "audio only", "unknown" or "WxH".
    QString resolution;
};

// The engine's information record for one video.
struct MediaInfo {
    std::optional<QString> title;
    std::optional<double> duration;
    std::optional<QList<MediaFormat>> formats;
    std::optional<QString> thumbnail;
    // What the engine's download archive names the video by.
    std::optional<QString> id;
    std::optional<QString> extractor_key;
};

MediaInfo mediaInfoFromJson(const QJsonObject &json);
MediaInfo mediaInfoFromJson(const QByteArray &json);

Q_DECLARE_METATYPE(MediaInfo)
