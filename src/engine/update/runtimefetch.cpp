/*
 * Keeps the deno program in the engine folder current. fetchDeno reads the published checksum
 * first and ends there when it equals the remembered one and the installed deno runs. Otherwise it
 * downloads the zip, compares its hash, unpacks it to a file of its own, runs the result for its
 * version and only then puts it over the old one. That order matters: nothing is unpacked before
 * its hash matches, and nothing replaces the target before it has run.
 */
#include "engine/update/runtimefetch.h"
#include "engine/update/checksumlist.h"
#include "engine/update/downloadfile.h"
#include "engine/mediaengine.h"
#include "engine/update/releasefetch.h"
#include "engine/jsruntimefinder.h"
#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QVersionNumber>

namespace {
// Holds only while deno is the first entry of JsRuntimeFinder::kinds(); the arguments, the version
// reading and the minimum used below all come from that entry.
const JsRuntimeFinder::Kind &denoKind()
{
    return JsRuntimeFinder::kinds().first();
}

// What deno says it is when asked, or empty, with the reason, when it does not run.
QString denoVersion(const QString &program, QString *error)
{
    QProcess run;
    run.start(program, denoKind().args);
    // waitForFinished is also false when the program could not start or ran past the limit.
    // UnknownError is QProcess's value for no error, so the exit status is reported only for a
    // program that ended by itself with a non-zero code.
    if (!run.waitForFinished(JsRuntimeFinder::kTimeLimitMs) || run.exitStatus() != QProcess::NormalExit
        || run.exitCode() != 0) {
        *error = run.error() == QProcess::UnknownError ? QStringLiteral("exit status %1").arg(run.exitCode())
                                                       : run.errorString();
        run.kill();
        run.waitForFinished(2000);
        return {};
    }
    const QString version = JsRuntimeFinder::versionIn(denoKind(), QString::fromUtf8(run.readAllStandardOutput()));
    if (version.isEmpty())
        *error = QStringLiteral("it names no version");
    return version;
}

// deno checks what it runs against nothing but the sum that comes with it:
// both come over a connection nobody can alter. Loopback is the tests' host.
bool secure(const QUrl &url)
{
    if (url.scheme() == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return url.scheme() == QLatin1String("http")
        && (host == QLatin1String("localhost") || QHostAddress(host).isLoopback());
}

// Drops trailing zeros but keeps two parts: 2, 3, 0 reads 2.3, and 3, 0, 0 reads 3.0.
QString minimumText()
{
    QStringList parts;
    for (int part : denoKind().minimum)
        parts << QString::number(part);
    while (parts.size() > 2 && parts.last() == QLatin1String("0"))
        parts.removeLast();
    return parts.join(QLatin1Char('.'));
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

QString RuntimeFetch::sumFile() const
{
    return m_folder.path() + QStringLiteral("/deno.sha256sum");
}

bool RuntimeFetch::readSum(const QUrl &url, ReleaseFetch &fetch, QByteArray *sum, QString *error) const
{
    const std::optional<QByteArray> body = fetch.fetch(url, "application/octet-stream", 64 * 1024, error);
    if (!body)
        return false;
    *sum = soleSha256(*body);
    // The caller compares the sum with the remembered one and with the zip's hash, so an empty sum
    // must count as a failure and reach neither test.
    if (sum->isEmpty())
        *error = QStringLiteral("%1.sha256sum holds no single SHA-256").arg(zipName());
    return !sum->isEmpty();
}

bool RuntimeFetch::fetchDeno(ReleaseFetch &fetch, QString *line)
{
    const QString target = m_folder.runtimeFile(QStringLiteral("deno"));
    QString ignored;
    // A deno that is there but does not run counts as none: the remembered sum is then passed
    // over, and a release that is new enough replaces it.
    const QString installed = QFileInfo(target).isFile() ? denoVersion(target, &ignored) : QString();
    auto failed = [line, &installed](const QString &why) {
        *line = (installed.isEmpty() ? QStringLiteral("no JavaScript runtime, and deno could not be fetched: ")
                                     : QStringLiteral("deno %1 stays; a newer one could not be fetched: ").arg(installed))
                + why;
        return false;
    };
    QString base = m_denoFolder.toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl zipUrl(base + QLatin1Char('/') + zipName());
    const QUrl sumUrl(base + QLatin1Char('/') + zipName() + QStringLiteral(".sha256sum"));
    if (!secure(zipUrl))
        return failed(QStringLiteral("deno comes over https only, not from %1").arg(m_denoFolder.toDisplayString()));

    QString error;
    QByteArray expected;
    if (!readSum(sumUrl, fetch, &expected, &error))
        return failed(error);
    QFile lastSum(sumFile());
    if (!installed.isEmpty() && lastSum.open(QIODevice::ReadOnly) && lastSum.read(256).trimmed() == expected) {
        *line = QStringLiteral("deno %1 in %2 is current").arg(installed, m_folder.path());
        return true;
    }

    DownloadFile zip(m_folder.path(), QStringLiteral("deno-zip"));
    QByteArray hash;
    if (!zip.open(&error) || !fetch.fetchToFile(zipUrl, -1, kZipLimit, zip.device(), &hash, &error)
        || !zip.finish(&error))
        return failed(error);
    if (hash != expected)
        return failed(QStringLiteral("the SHA-256 of %1 is not the one its .sha256sum gives").arg(zipName()));

    // Opened and finished while still empty: only its path is wanted, and unpack writes there.
    DownloadFile unpacked(m_folder.path(), QStringLiteral("deno"));
    if (!unpacked.open(&error) || !unpacked.finish(&error) || !unpack(zip.fileName(), unpacked.fileName(), &error))
        return failed(error);
    QString why;
    const QString version = denoVersion(unpacked.fileName(), &why);
    if (version.isEmpty())
        return failed(QStringLiteral("the unpacked deno does not run: ") + why);
    // The engine passes over a deno older than this every day: not installed.
    if (!JsRuntimeFinder::newEnough(denoKind(), version))
        return failed(QStringLiteral("deno %1 is older than %2, the oldest the engine's challenges run in; not installed")
                          .arg(version, minimumText()));

    // Compared as numbers, so 2.10.0 is newer than 2.9.1, which a text comparison would turn
    // round. An equal version is not newer.
    const bool newer = installed.isEmpty()
                       || QVersionNumber::fromString(version) > QVersionNumber::fromString(installed);
    if (!newer) {
        // Remembered although nothing was installed; otherwise the same zip would be downloaded
        // again at the next check. A failed run returns before either call, so it is tried again.
        rememberSum(expected);
        *line = QStringLiteral("deno %1 in %2 is current (latest release: %3)").arg(installed, m_folder.path(), version);
        return true;
    }
    // In one step over the old one: a deno stays there whatever fails.
    if (!replaceFile(unpacked.fileName(), target, &why))
        return failed(QStringLiteral("cannot put it in place at %1: %2").arg(target, why));
    unpacked.keep();
    rememberSum(expected);
    *line = QStringLiteral("deno %1 is ready in %2 for the engine's JavaScript challenges").arg(version, m_folder.path());
    if (!installed.isEmpty())
        *line += QStringLiteral(", in place of deno %1").arg(installed);
    return true;
}

void RuntimeFetch::rememberSum(const QByteArray &sum) const
{
    // Lost, it costs one more download of the zip the next day.
    writeWholeFile(sumFile(), sum + '\n');
}

bool RuntimeFetch::unpack(const QString &zip, const QString &target, QString *error)
{
    const QString member = QFileInfo(m_folder.runtimeFile(QStringLiteral("deno"))).fileName();
    if (!MediaEngine::extractZipMember(zip, member, target, error)) {
        *error = QStringLiteral("cannot unpack %1 from %2: %3").arg(member, zipName(), *error);
        return false;
    }
    // denoVersion runs the file next, which needs the execute permission where the system has one.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}
