/*
 * Carries out one engine update from start to end. run() makes the engine folder private, takes
 * the lock and clears old downloads, then handles the engine and after it the JavaScript runtime.
 * updateEngine() decides from the release record and the update spec whether there is anything to
 * install, and downloadAndInstall() fetches the files, checks them and hands the engine to the
 * folder. Both steps share one ReleaseFetch. Failures come up as a sentence in an error string and
 * end as lines of the Outcome.
 */
#include "engine/update/engineupdater.h"
#include "engine/update/checksumlist.h"
#include "engine/update/downloadfile.h"
#include "engine/update/enginecheck.h"
#include "engine/update/releasefetch.h"
#include "engine/update/releaserecord.h"
#include "engine/update/runtimefetch.h"
#include "engine/jsruntimefinder.h"
#include "engine/update/signaturecheck.h"
#include "engine/update/updatelocks.h"
#include "platform/kernellock.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kEngineAsset = QStringLiteral("yt-dlp");
const QString kSumsAsset = QStringLiteral("SHA2-256SUMS");
const QString kSignatureAsset = QStringLiteral("SHA2-256SUMS.sig");
const QString kSpecAsset = QStringLiteral("_update_spec");
// 1,048,576 bytes, the bound for the release record, the spec, the sums and the signature. The
// engine is bounded by its recorded size instead.
constexpr qint64 kSmallLimit = 1024 * 1024;

QString line(const QString &text)
{
    return QStringLiteral("engine: ") + text;
}

// A variable that is unset and one set to nothing both give the fallback.
QUrl addressFrom(const char *name, const char *fallback)
{
    const QString value = qEnvironmentVariable(name);
    return QUrl(value.isEmpty() ? QString::fromLatin1(fallback) : value);
}

} // namespace

UpdateSources UpdateSources::fromEnvironment()
{
    return {addressFrom("QUILLOW_ENGINE_RELEASES", "https://api.github.com/repos/yt-dlp/yt-dlp/releases/latest"),
            addressFrom("QUILLOW_DENO_RELEASES", "https://github.com/denoland/deno/releases/latest/download")};
}

EngineUpdater::EngineUpdater(const EngineFolder &folder, const UpdateSources &sources, const EngineInUse &inUse,
                             const QString &checkProgram, const QString &pythonVersion)
    : m_folder(folder), m_sources(sources), m_inUse(inUse), m_checkProgram(checkProgram), m_pythonVersion(pythonVersion)
{
}

// The order matters: the folder is made private before the lock file goes into it, and the lock is
// held before anything is deleted. Outcome starts as Failed, so an early return need only add its
// line. The runtime's step reports in fields of its own and leaves outcome.result alone.
EngineUpdater::Outcome EngineUpdater::run()
{
    Outcome outcome;
    QString error;
    if (!m_folder.makePrivate(&error)) {
        outcome.lines << line(QStringLiteral("update failed: ") + error);
        return outcome;
    }
    // One update at a time: the program's own and one started by hand. A
    // kernel lock, which its holder's end releases however it ends: a lock
    // file naming a process id would take a new process of the same id (in
    // a sandbox of its own, every start) for a live holder, and an age
    // would take a slow update for a dead one.
    KernelLock lock;
    const KernelLock::Result locked = lock.tryLock(m_folder.path() + QStringLiteral("/update.lock"),
                                                 KernelLock::Mode::Exclusive, true);
    if (locked != KernelLock::Result::Locked) {
        outcome.lines << line(locked == KernelLock::Result::Busy
                                  ? QStringLiteral("update skipped: another update is running")
                                  : QStringLiteral("update failed: %1 (in %2); the engine in use stays")
                                        .arg(lock.errorString(), m_folder.path()));
        return outcome;
    }
    removeStaleDownloads();
    ReleaseFetch fetch;
    outcome.result = updateEngine(fetch, &outcome.lines);
    updateRuntime(fetch, &outcome);
    return outcome;
}

void EngineUpdater::updateRuntime(ReleaseFetch &fetch, Outcome *outcome) const
{
    // deno runs the sites' own JavaScript, so a deno of our own is kept up
    // to date; one the user put on PATH is the user's to update.
    const bool ownDeno = QFileInfo(m_folder.runtimeFile(QStringLiteral("deno"))).isFile();
    // With no deno of our own but some runtime found, runtimeLine stays empty, which allLines()
    // takes as nothing to report.
    if (!ownDeno && JsRuntimeFinder(m_folder.path(), qEnvironmentVariable("PATH")).find())
        return;
    QString runtimeLine;
    outcome->runtimeFailed = !RuntimeFetch(m_folder, m_sources.denoFolder).fetchDeno(fetch, &runtimeLine);
    outcome->runtimeLine = line(runtimeLine);
}

// Small requests come first, so that the engine is downloaded only once a newer release is known
// not to be held back. A release that is held back counts as Current, not as Failed.
EngineUpdater::Result EngineUpdater::updateEngine(ReleaseFetch &fetch, QStringList *lines)
{
    auto failed = [lines](const QString &why) {
        *lines << line(QStringLiteral("update failed: ") + why + QStringLiteral("; the engine in use stays"));
        return Result::Failed;
    };
    QString error;
    const std::optional<QByteArray> body = fetch.fetch(m_sources.releaseRecord, "application/vnd.github+json", kSmallLimit, &error);
    if (!body)
        return failed(error);
    const std::optional<ReleaseRecord> record = ReleaseRecord::fromJson(*body, &error);
    if (!record)
        return failed(error);
    const QString release = record->version();

    // Newer than what runs, and than what an earlier update already made
    // current for the next start, while that one still passes its check: a
    // current engine damaged since is replaced even by the same version.
    QString newest = m_inUse.version;
    const QString currentFile = m_folder.current();
    const QString current = EngineFolder::versionOf(currentFile);
    bool currentFailed = false;
    if (!current.isEmpty() && (!isEngineVersion(newest) || compareVersions(current, newest) > 0)) {
        // The check starts a process, so it runs only when its answer matters. Say 2025.01.10 is
        // running and both the current file and the release are 2025.02.01. If the file passes,
        // newest becomes 2025.02.01 and the update ends as Current. If it fails, newest stays
        // 2025.01.10, so the same release counts as newer and is fetched again.
        currentFailed = compareVersions(release, current) <= 0
                        && !EngineCheck(m_checkProgram).passes(currentFile, current, nullptr);
        if (!currentFailed)
            newest = current;
    }
    // With no usable version to compare against, the release goes on whatever its number.
    if (isEngineVersion(newest) && compareVersions(release, newest) <= 0) {
        *lines << line(QStringLiteral("yt-dlp %1 is current (latest release: %2)").arg(newest, release));
        return Result::Current;
    }

    const std::optional<ReleaseAsset> locks = record->asset(kSpecAsset);
    // Without the spec nobody could tell whether this Python is held back, so the release is
    // refused, not installed uncapped.
    if (!locks)
        return failed(QStringLiteral("release %1 lists no %2").arg(release, kSpecAsset));
    const std::optional<QByteArray> locksBody = fetch.fetch(locks->url, "application/octet-stream", kSmallLimit, &error);
    if (!locksBody)
        return failed(error);
    const std::optional<QString> cap = updateCap(*locksBody, QString::fromLatin1(kRepository), updateIdentifier(m_pythonVersion));
    // A cap equal to the release lets it through: with a cap of 2025.02.01, that release is
    // installed and 2025.02.02 is not.
    if (cap && compareVersions(release, *cap) > 0) {
        *lines << line(QStringLiteral("yt-dlp %1 is held back at %2 for Python %3; nothing to do")
                           .arg(release, *cap, m_pythonVersion));
        return Result::Current;
    }

    if (!downloadAndInstall(fetch, *record, currentFailed, &error))
        return failed(error);
    *lines << line(QStringLiteral("yt-dlp %1 is ready; it is used from the next start").arg(release));
    return Result::Updated;
}

// All checks come before install(), the step that makes the new engine current. A return before it
// leaves the current engine alone, and the DownloadFile objects remove what was fetched.
bool EngineUpdater::downloadAndInstall(ReleaseFetch &fetch, const ReleaseRecord &record, bool currentFailed,
                                       QString *error)
{
    const QString release = record.version();
    const std::optional<ReleaseAsset> engine = record.asset(kEngineAsset);
    const std::optional<ReleaseAsset> sums = record.asset(kSumsAsset);
    const std::optional<ReleaseAsset> signature = record.asset(kSignatureAsset);
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!engine || !sums || !signature)
        return refuse(QStringLiteral("release %1 lacks %2, %3 or %4").arg(release, kEngineAsset, kSumsAsset, kSignatureAsset));
    // The size is passed on as the exact length to expect. A negative one would switch transfer()
    // to its upper limit, and zero would accept an empty body.
    if (engine->sha256.isEmpty() || engine->size <= 0)
        return refuse(QStringLiteral("release %1 gives no SHA-256 digest or size for %2").arg(release, kEngineAsset));

    const QString folder = m_folder.path();
    DownloadFile engineFile(folder, kEngineAsset);
    DownloadFile sumsFile(folder, kSumsAsset);
    DownloadFile signatureFile(folder, kSignatureAsset);
    // All three are opened before the first request, so a folder that cannot be written to costs
    // no transfer.
    if (!engineFile.open(error) || !sumsFile.open(error) || !signatureFile.open(error))
        return false;
    QByteArray engineHash;
    // The hash is taken from the chunks on their way to the file, in lower-case hex as
    // sha256ForName() gives it, so the two compare directly.
    if (!fetch.fetchToFile(engine->url, engine->size, engine->size, engineFile.device(), &engineHash, error)
        || !engineFile.finish(error))
        return false;
    // -1 means that no length is known beforehand; kSmallLimit bounds the body instead.
    if (!fetch.fetchToFile(sums->url, -1, kSmallLimit, sumsFile.device(), nullptr, error) || !sumsFile.finish(error))
        return false;
    if (!fetch.fetchToFile(signature->url, -1, kSmallLimit, signatureFile.device(), nullptr, error)
        || !signatureFile.finish(error))
        return false;

    // What is verified is what lies on disk.
    const QByteArray sumsBody = sumsFile.readAll();
    const QByteArray signatureBody = signatureFile.readAll();
    const QByteArray listed = sha256ForName(sumsBody, kEngineAsset);
    if (listed.isEmpty())
        return refuse(QStringLiteral("%1 has no line for %2").arg(kSumsAsset, kEngineAsset));
    if (engineHash != listed)
        return refuse(QStringLiteral("the SHA-256 of %1 is not the one %2 lists").arg(kEngineAsset, kSumsAsset));
    if (engineHash != engine->sha256)
        return refuse(QStringLiteral("the SHA-256 of %1 is not the release record's digest").arg(kEngineAsset));
    const QByteArray key = SignatureCheck::trustedKey(error);
    if (key.isEmpty())
        return false;
    QString signatureError;
    // The signature covers the sums file, not the engine: it vouches for sumsBody, and the hash
    // listed there vouches for the engine. So the bytes verified here must be the same ones the
    // hash was looked up in.
    if (!SignatureCheck::verify(key, sumsBody, signatureBody, &signatureError))
        return refuse(QStringLiteral("%1 is not signed by the release key: %2").arg(kSumsAsset, signatureError));

    QString checkError;
    // This runs the downloaded code, so it must stay behind the hash and signature tests. The file
    // was closed by finish() before.
    if (!EngineCheck(m_checkProgram).passes(engineFile.fileName(), release, &checkError))
        return refuse(QStringLiteral("yt-dlp %1 failed its check: %2").arg(release, checkError));

    // No file in use gives an empty list, not a list holding an empty name.
    const QStringList keep = m_inUse.file.isEmpty() ? QStringList() : QStringList{m_inUse.file};
    // keep() follows only on success; after a failed install the destructor still removes the
    // download.
    if (!m_folder.install(engineFile.fileName(), release, keep, error, currentFailed))
        return false;
    engineFile.keep(); // it is the engine file now
    return true;
}

// Must run before this update opens its own downloads, which carry the same prefix and would be
// deleted too. A file that cannot be removed is passed over without an error.
void EngineUpdater::removeStaleDownloads() const
{
    // Left by a program that ended in the middle of an update; with the lock
    // held no other update is writing them.
    const QFileInfoList stale = QDir(m_folder.path()).entryInfoList({DownloadFile::kPrefix + QLatin1Char('*')},
                                                                    QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : stale)
        QFile::remove(file.absoluteFilePath());
}
