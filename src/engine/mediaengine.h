#pragma once
#include "engine/engineinstance.h"
#include "formats/mediainfo.h"
#include "lists/listentry.h"
#include "workers/progresshook.h"
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <memory>

// Why an engine call failed. The first four are the engine's own failure kinds.
// Stopped: the progress callback ended the download.
enum class EngineFailureKind { None, Download, ContentTooShort, Extractor, Unavailable, Other, EngineMissing, Stopped };

// Thrown by a progress callback to end the download at once: the engine
// unwinds as from any failure, closing its transfers.
struct DownloadStopped : std::exception {
    const char *what() const noexcept override { return "the download was stopped"; }
};

struct EngineFailure {
    EngineFailureKind kind = EngineFailureKind::None;
    QString message;
};

// One instance of the media engine, created from a settings map. This class
// is the only code in the program that touches Python; it takes the
// interpreter lock for each call and never holds it while our own callback
// runs. Use an instance from one thread at a time.
class MediaEngine {
public:
    // Finds a JavaScript runtime, starts the embedded interpreter, loads the
    // engine from the first place that works and releases the lock.
    static void startInterpreter();
    // In a process of its own, instead of starting the interpreter the usual
    // way: imports the engine from that file alone (a folder or an engine
    // file) and gives its version.
    static bool checkEngine(const QString &file, QString *version, QString *error);
    // Imports the engine on a background thread so that the first analysis is fast.
    static void warmUpAsync();
    // Engine calls from now on wait for startInBackground, which is to follow.
    static void expectStart();
    // Starts the interpreter, then the warm-up, on a thread of their own, so
    // that the calling thread never touches Python. Engine calls wait meanwhile.
    static void startInBackground();

    // The engine this process loaded: its version and the folder its
    // package was imported from. Waits for a start in the background; loads
    // the engine when nothing has yet. Empty when none could be loaded.
    struct Loaded {
        QString version;
        QString folder;
    };
    static Loaded loaded();
    // Copies one member of a zip archive to `target` with Python's zipfile,
    // streaming; the interpreter must have been started.
    static bool extractZipMember(const QString &zip, const QString &member, const QString &target, QString *error);

    // Reads the cookies of the source that SignInSetting put into
    // `settings` (or takes them from memory, unchanged since) and counts
    // them: never a value. False with the engine's reason when it cannot.
    static bool countCookies(const QVariantMap &settings, int *cookies, int *sites, QString *error);

    // What this engine cannot do of the file preferences (Preferences): a
    // reason for each one it lacks ("audio", "metadata", "chapters",
    // "thumbnail", "embed_subtitles", "sponsorblock"), and the segment
    // categories it knows. `known` is false when the engine could not say.
    struct FilesSupport {
        bool known = false;
        QMap<QString, QString> reasons;
        QStringList categories;
    };
    static FilesSupport filesSupport();

    explicit MediaEngine(const QVariantMap &settings);
    ~MediaEngine(); // closes the instance and releases its Python objects

    // Extracts the page's information without downloading; fills each
    // format's resolution text.
    bool extract(const QString &url, MediaInfo *info, EngineFailure *failure);
    // Reads a pasted address flat: a video comes back whole, as extract
    // gives it, and `isList` false. A list sets `isList` and hands its title
    // and then its entries, at most `limit`, to `onBatch` as the engine reads
    // them, waiting `requestSleep` seconds between its page requests;
    // `onBatch` runs without the lock and returns false to stop the reading.
    bool readList(const QString &url, int limit, double requestSleep, const std::function<bool(const ListBatch &)> &onBatch,
                  bool *isList, MediaInfo *info, EngineFailure *failure);
    // Resolution texts of the last extraction, as plain data.
    EngineInstance instance() const;
    // Clears the engine's cache; a failure to clear is ignored.
    void clearCache();
    // Called on the worker's thread for every progress record, without the
    // lock held. It may throw DownloadStopped; download() then fails with
    // the kind Stopped.
    void setProgressCallback(std::function<void(const ProgressRecord &)> callback);
    // After the download, the audio is taken out of the file into one of its
    // own, copied as it is where its container allows, and the file with
    // the video removed.
    bool takeAudioOut(EngineFailure *failure);
    // Downloads according to the record of the last extraction.
    bool download(EngineFailure *failure);
    // The file the last download ended as, after the engine's conversions;
    // empty when the engine did not say.
    QString finalFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
