#pragma once
#include "engine/enginefolder.h"
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class ReleaseFetch;
class ReleaseRecord;

// Where the update looks. The defaults are the real release hosts; the
// environment points them elsewhere (a mirror, or a test's own server).
struct UpdateSources {
    QUrl releaseRecord; // QUILLOW_ENGINE_RELEASES
    QUrl denoFolder;    // QUILLOW_DENO_RELEASES
    static UpdateSources fromEnvironment();
};

// The engine the running program loaded: what a release must be newer than,
// and a file that must not be deleted under it.
struct EngineInUse {
    QString version;
    QString file; // the engine file in the engine folder, or empty
};

// One run of the engine update: read the release record, and when the
// release is newer than the engine in use and its _update_spec lines do not hold
// it back, download the engine with its sums and signature into the engine
// folder, verify all three, have a second process import it, and make it
// current for the next start. Then the JavaScript runtime: deno is fetched
// when the engine has none, and the engine folder's own deno is replaced
// when a newer one is out. Whatever fails leaves the engine in use as it is.
class EngineUpdater {
public:
    enum class Result { Updated, Current, Failed };
    struct Outcome {
        Result result = Result::Failed; // of the engine
        QStringList lines;              // "engine: ..." lines saying what happened to it
        // The runtime's step, which runs whatever became of the engine's.
        bool runtimeFailed = false;
        QString runtimeLine; // empty when there was nothing to do
        QStringList allLines() const { return runtimeLine.isEmpty() ? lines : lines + QStringList{runtimeLine}; }
    };

    EngineUpdater(const EngineFolder &folder, const UpdateSources &sources, const EngineInUse &inUse,
                  const QString &checkProgram, const QString &pythonVersion);

    Outcome run();

    static constexpr const char *kRepository = "yt-dlp/yt-dlp";

private:
    Result updateEngine(ReleaseFetch &fetch, QStringList *lines);
    void updateRuntime(ReleaseFetch &fetch, Outcome *outcome) const;
    bool downloadAndInstall(ReleaseFetch &fetch, const ReleaseRecord &record, bool currentFailed, QString *error);
    void removeStaleDownloads() const;

    EngineFolder m_folder;
    UpdateSources m_sources;
    EngineInUse m_inUse;
    QString m_checkProgram;
    QString m_pythonVersion;
};
