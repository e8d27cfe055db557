#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// One file of a release, as the release host lists it.
struct ReleaseAsset {
    QString name;
    QUrl url;          // browser_download_url
    qint64 size = -1;  // bytes
    QByteArray sha256; // lower-case hex from "digest": "sha256:<hex>"; empty when absent
};

// The release host's record of the latest release: its version and its files.
class ReleaseRecord {
public:
    // Parses the JSON record. Gives none, with a reason in *error, when the
    // body is not a JSON object or has no usable tag_name. Addresses are
    // taken as they stand; the fetcher decides which it may read.
    static std::optional<ReleaseRecord> fromJson(const QByteArray &body, QString *error);

    QString version() const { return m_version; }
    QList<ReleaseAsset> assets() const { return m_assets; }
    // The asset of that exact name, or none.
    std::optional<ReleaseAsset> asset(const QString &name) const;

private:
    QString m_version;
    QList<ReleaseAsset> m_assets;
};

// An engine version's parts compared as numbers: 2026.1.5 < 2026.12.06,
// and a missing part counts as 0 (2026.12.06 == 2026.12.06.0).
int compareVersions(const QString &a, const QString &b);
// Only dot-separated digits: what an engine file's name may carry.
bool isEngineVersion(const QString &text);
