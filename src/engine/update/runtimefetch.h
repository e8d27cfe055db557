#pragma once
#include "engine/enginefolder.h"
#include <QString>
#include <QUrl>

class ReleaseFetch;

// Brings deno into the engine folder when the engine has no JavaScript
// runtime: the release zip and its .sha256sum from the deno folder address,
// the zip verified, the program unpacked beside the engines, and kept only
// when "deno --version" runs.
class RuntimeFetch {
public:
    RuntimeFetch(const EngineFolder &folder, const QUrl &denoFolder) : m_folder(folder), m_denoFolder(denoFolder) {}

    // The zip of this platform's build.
    static QString zipName();
    // False on any failure, which leaves no runtime file behind. *line says
    // what happened either way.
    bool fetchDeno(ReleaseFetch &fetch, QString *line);

    // deno's zip is some 45 MB; anything far larger is not it.
    static constexpr qint64 kZipLimit = 512LL * 1024 * 1024;

private:
    bool unpackAndTry(const QString &zip, QString *version, QString *error);

    EngineFolder m_folder;
    QUrl m_denoFolder;
};
