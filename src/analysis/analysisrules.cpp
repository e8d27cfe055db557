/*
 * Builds the engine options for an analysis and judges from the formats found whether an address
 * can be offered. The list rule first applies the video rule, then also accepts audio alone; both
 * get resolutions through the caller's function.
 */
#include "analysis/analysisrules.h"

QVariantMap analysisSettings(const std::optional<QString> &proxyPort)
{
    // Nothing is downloaded here, so the template names no file.
    QVariantMap settings{{QStringLiteral("outtmpl"), QStringLiteral("%(title)s%(ext)s")},
                         {QStringLiteral("noplaylist"), true},
                         {QStringLiteral("writesubtitles"), true},
                         {QStringLiteral("writeautomaticsub"), true}};
    if (proxyPort)
        settings.insert(QStringLiteral("proxy"), QStringLiteral("socks5://127.0.0.1:") + *proxyPort);
    return settings;
}

bool hasUsableVideoFormat(const MediaInfo &info, const ResolutionOf &resolutionOf)
{
    if (!info.formats)
        return false;
    for (const MediaFormat &f : *info.formats) {
        const QString resolution = resolutionOf(f);
        // Tested before the extension, so an "unknown" format counts whatever its ext.
        if (resolution == QLatin1String("unknown"))
            return true;
        // A format without ext matches neither container: "1280x720" alone is passed over.
        const QString ext = f.ext.value_or(QString());
        if (resolution != QLatin1String("audio only") && (ext == QLatin1String("webm") || ext == QLatin1String("mp4")))
            return true;
    }
    return false;
}

bool hasUsableListFormat(const MediaInfo &info, const ResolutionOf &resolutionOf)
{
    if (hasUsableVideoFormat(info, resolutionOf))
        return true;
    // Absent formats become an empty list here, giving false.
    for (const MediaFormat &f : info.formats.value_or(QList<MediaFormat>())) {
        if (resolutionOf(f) == QLatin1String("audio only"))
            return true;
    }
    return false;
}
