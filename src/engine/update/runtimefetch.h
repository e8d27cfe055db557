#pragma once
#include "engine/enginefolder.h"
#include <QString>
#include <QUrl>

class ReleaseFetch;

// Brings deno into the engine folder, or a newer one in place of the one
// there: the release zip and its .sha256sum from the deno folder address
// (https only; loopback too, for tests), the zip verified, the program
// unpacked beside the engines, and kept only when "deno --version" runs and
// names a version new enough for the engine (2.3) and newer than the one it
// would replace. The zip is fetched only when its .sha256sum differs from the
// one last looked at (deno.sha256sum in the engine folder).
class RuntimeFetch {
public:
    RuntimeFetch(const EngineFolder &folder, const QUrl &denoFolder) : m_folder(folder), m_denoFolder(denoFolder) {}

    // The zip of this platform's build.
    static QString zipName();
    // False on any failure, which leaves the deno there was as it was. *line
    // says what happened either way.
    bool fetchDeno(ReleaseFetch &fetch, QString *line);

    // deno's zip is some 45 MB; anything far larger is not it.
    static constexpr qint64 kZipLimit = 512LL * 1024 * 1024;

private:
    bool unpack(const QString &zip, const QString &target, QString *error);
    bool readSum(const QUrl &url, ReleaseFetch &fetch, QByteArray *sum, QString *error) const;
    QString sumFile() const;
    void rememberSum(const QByteArray &sum) const;

    EngineFolder m_folder;
    QUrl m_denoFolder;
};
