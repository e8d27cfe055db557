#include "engine/update/runtimefetch.h"
#include "engine/update/checksumlist.h"
#include "engine/update/downloadfile.h"
#include "engine/mediaengine.h"
#include "engine/update/releasefetch.h"
#include "engine/jsruntimefinder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {
// What deno says it is when asked, or empty, with the reason, when it does not run.
QString denoVersion(const QString &program, QString *error)
{
    const JsRuntimeFinder::Kind &deno = JsRuntimeFinder::kinds().first();
    QProcess run;
    run.start(program, deno.args);
    if (!run.waitForFinished(JsRuntimeFinder::kTimeLimitMs) || run.exitStatus() != QProcess::NormalExit
        || run.exitCode() != 0) {
        *error = run.error() == QProcess::UnknownError ? QStringLiteral("exit status %1").arg(run.exitCode())
                                                       : run.errorString();
        run.kill();
        run.waitForFinished(2000);
        return {};
    }
    const QString version = JsRuntimeFinder::versionIn(deno, QString::fromUtf8(run.readAllStandardOutput()));
    if (version.isEmpty())
        *error = QStringLiteral("it names no version");
    return version;
}
} // namespace

QString RuntimeFetch::zipName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("deno-x86_64-pc-windows-msvc.zip");
#else
    return QStringLiteral("deno-x86_64-unknown-linux-gnu.zip");
#endif
}

bool RuntimeFetch::fetchDeno(ReleaseFetch &fetch, QString *line)
{
    auto failed = [line](const QString &why) {
        *line = QStringLiteral("no JavaScript runtime, and deno could not be fetched: ") + why;
        return false;
    };
    QString base = m_denoFolder.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl zipUrl(base + QLatin1Char('/') + zipName());
    const QUrl sumUrl(base + QLatin1Char('/') + zipName() + QStringLiteral(".sha256sum"));

    QString error;
    const std::optional<QByteArray> sum = fetch.fetch(sumUrl, "application/octet-stream", 64 * 1024, &error);
    if (!sum)
        return failed(error);
    const QByteArray expected = soleSha256(*sum);
    if (expected.isEmpty())
        return failed(QStringLiteral("%1.sha256sum holds no single SHA-256").arg(zipName()));

    DownloadFile zip(m_folder.path(), QStringLiteral("deno-zip"));
    QByteArray hash;
    if (!zip.open(&error) || !fetch.fetchToFile(zipUrl, -1, kZipLimit, zip.device(), &hash, &error)
        || !zip.finish(&error))
        return failed(error);
    if (hash != expected)
        return failed(QStringLiteral("the SHA-256 of %1 is not the one its .sha256sum gives").arg(zipName()));

    QString version;
    if (!unpackAndTry(zip.fileName(), &version, &error))
        return failed(error);
    *line = QStringLiteral("deno %1 is ready in %2 for the engine's JavaScript challenges").arg(version, m_folder.path());
    return true;
}

bool RuntimeFetch::unpackAndTry(const QString &zip, QString *version, QString *error)
{
    const QString target = m_folder.runtimeFile(QStringLiteral("deno"));
    const QString member = QFileInfo(target).fileName();
    DownloadFile unpacked(m_folder.path(), QStringLiteral("deno"));
    if (!unpacked.open(error) || !unpacked.finish(error))
        return false;
    if (!MediaEngine::extractZipMember(zip, member, unpacked.fileName(), error)) {
        *error = QStringLiteral("cannot unpack %1 from %2: %3").arg(member, zipName(), *error);
        return false;
    }
    QFile::setPermissions(unpacked.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                            | QFileDevice::ExeOther);
    QString why;
    *version = denoVersion(unpacked.fileName(), &why);
    if (version->isEmpty()) {
        *error = QStringLiteral("the unpacked deno does not run: ") + why;
        return false;
    }
    QFile::remove(target);
    if (!QFile::rename(unpacked.fileName(), target)) {
        *error = QStringLiteral("cannot move deno to %1").arg(target);
        return false;
    }
    unpacked.keep();
    return true;
}
