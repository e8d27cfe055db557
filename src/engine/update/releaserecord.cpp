/*
 * Turns the release host's JSON into a version and a list of files, and supplies the version rules
 * that go with it. fromJson rejects the whole record only when it is no JSON object or its tag
 * fails isEngineVersion; a flaw in a single asset just leaves that field empty or unknown.
 * compareVersions expects text that isEngineVersion has accepted.
 */
#include "engine/update/releaserecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace {
// Another algorithm, a wrong length or a missing digest all give an empty result, so callers see
// just "no sum".
QByteArray sha256FromDigest(const QString &digest)
{
    static const QRegularExpression form(QStringLiteral("\\Asha256:([0-9a-fA-F]{64})\\z"));
    const QRegularExpressionMatch match = form.match(digest);
    return match.hasMatch() ? match.captured(1).toLower().toLatin1() : QByteArray();
}
} // namespace

bool isEngineVersion(const QString &text)
{
    // \z, not $: a $ also matches before a final line end, and a tag
    // "2026.12.06\n" would name a file with a line end in its name.
    static const QRegularExpression version(QStringLiteral("\\A[0-9]+(\\.[0-9]+)*\\z"));
    return text.size() <= 64 && version.match(text).hasMatch();
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        // Parts are read as numbers, so leading zeros do not count: "2026.06" equals "2026.6", and
        // "2026.9" is less than "2026.10".
        const qulonglong l = i < left.size() ? left[i].toULongLong() : 0;
        const qulonglong r = i < right.size() ? right[i].toULongLong() : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

std::optional<ReleaseRecord> ReleaseRecord::fromJson(const QByteArray &body, QString *error)
{
    auto refuse = [error](const QString &why) -> std::optional<ReleaseRecord> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (!document.isObject()) {
        const bool html = body.trimmed().startsWith('<');
        return refuse(html ? QStringLiteral("the release record is an HTML page, not JSON")
                           : QStringLiteral("the release record is not a JSON object"));
    }
    const QJsonObject object = document.object();
    ReleaseRecord record;
    record.m_version = object.value(QStringLiteral("tag_name")).toString();
    if (!isEngineVersion(record.m_version))
        return refuse(QStringLiteral("the release record has no usable tag_name"));
    // A missing or mistyped list reads as empty, so the record is still returned, with no assets.
    const QJsonArray assets = object.value(QStringLiteral("assets")).toArray();
    for (const QJsonValue &value : assets) {
        const QJsonObject item = value.toObject();
        ReleaseAsset asset;
        asset.name = item.value(QStringLiteral("name")).toString();
        asset.url = QUrl(item.value(QStringLiteral("browser_download_url")).toString(), QUrl::StrictMode);
        asset.size = item.value(QStringLiteral("size")).toVariant().toLongLong();
        // A size that is absent, a string or negative becomes -1, which ReleaseFetch takes as "not
        // known" rather than as an empty file.
        if (!item.value(QStringLiteral("size")).isDouble() || asset.size < 0)
            asset.size = -1;
        asset.sha256 = sha256FromDigest(item.value(QStringLiteral("digest")).toString());
        if (!asset.name.isEmpty())
            record.m_assets << asset;
    }
    return record;
}

std::optional<ReleaseAsset> ReleaseRecord::asset(const QString &name) const
{
    // The match is case-sensitive, and of two assets with one name the first is returned.
    for (const ReleaseAsset &a : m_assets) {
        if (a.name == name)
            return a;
    }
    return std::nullopt;
}
