/*
 * Translates a row's format choice and switches into the engine's option names, with mode "0"
 * standing for video.
 */
#include "workers/downloadoptions.h"

// A text "true" or a number is not the flag the dialog sends.
bool isMergeFlag(const QVariant &flag)
{
    return flag.userType() == QMetaType::Bool && flag.toBool();
}

QVariantMap buildDownloadSettings(const QVariantList &values, const QString &outmlp,
                                  const QString &mode, const std::optional<QString> &proxyPort,
                                  bool thumbnail, bool subtitles)
{
    // value() returns an invalid QVariant past the end of the list, so a short list gives empty
    // text here.
    const QString formatId = values.value(1).toString();
    const bool video = mode == QLatin1String("0");

    QVariantMap settings;
    settings.insert(QStringLiteral("outtmpl"), outmlp);
    // With field 1 "137", field 8 "140" and the flag true, video mode asks for "137+140"; other
    // modes ignore the flag and take field 1 alone.
    if (video && isMergeFlag(values.value(7)))
        settings.insert(QStringLiteral("format"), formatId + QLatin1Char('+') + values.value(8).toString());
    else
        settings.insert(QStringLiteral("format"), formatId);
    settings.insert(QStringLiteral("noplaylist"), true);
    settings.insert(QStringLiteral("writethumbnail"), thumbnail);
    settings.insert(QStringLiteral("allsubtitles"), subtitles);
    settings.insert(QStringLiteral("writesubtitles"), subtitles);
    if (video)
        settings.insert(QStringLiteral("merge_output_format"), QStringLiteral("mp4"));
    // Without a port the key is left out, not set to an empty text.
    if (proxyPort)
        settings.insert(QStringLiteral("proxy"), QStringLiteral("socks5://127.0.0.1:") + *proxyPort);
    return settings;
}
