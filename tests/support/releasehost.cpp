/*
 * Finds the fixtures' files through environment variables and serves them from a Python child
 * process that the object owns. prepare() has to succeed before start(), unpackDeno(),
 * engineFile() or keyFile(), because it fills the paths they build on; start() then sets m_port,
 * which goes into each URL. The server's standard output carries both the port, as its first line,
 * and the request log after it. readLog() moves the log into m_log, where requests() and
 * bytesSent() search it.
 */
#include "support/releasehost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace {
const char *const kPython = "/usr/bin/python3";
} // namespace

ReleaseHost::ReleaseHost() = default;

ReleaseHost::~ReleaseHost()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.closeWriteChannel(); // the server stops when its input ends
        // The destructor blocks for about six seconds at most: three for an orderly end and three
        // after a kill.
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
}

QString ReleaseHost::newestEnginePackage(QString *error)
{
    const QString folder = qEnvironmentVariable("QUILLOW_TEST_NEWEST_ENGINE");
    // Looking for the package's __init__.py rather than the folder alone also catches a folder
    // that exists but holds no engine.
    if (folder.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/yt_dlp/__init__.py"))) {
        *error = QStringLiteral("QUILLOW_TEST_NEWEST_ENGINE must name the folder that holds the newest Debian "
                                "engine's yt_dlp package (got '%1'); ctest sets it and fetches the engine first "
                                "(the fixture input_newest_engine: tests/support/test_input.sh newest-engine)")
                     .arg(folder);
        return {};
    }
    return folder;
}

QString ReleaseHost::denoZip(QString *error)
{
    const QString zip = qEnvironmentVariable("QUILLOW_TEST_DENO_ZIP");
    if (zip.isEmpty() || !QFileInfo(zip).isFile()) {
        *error = QStringLiteral("QUILLOW_TEST_DENO_ZIP must name deno's zip made from the npm package "
                                "@deno/linux-x64-glibc (got '%1'); ctest sets it and makes the zip first "
                                "(the fixture input_deno: tests/support/test_input.sh deno)")
                     .arg(zip);
        return {};
    }
    return zip;
}

QString ReleaseHost::releases(QString *error)
{
    const QString folder = qEnvironmentVariable("QUILLOW_TEST_RELEASES");
    // The signer's key stands for the whole set: a folder without it counts as not made.
    if (folder.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/release-key.asc"))) {
        *error = QStringLiteral("QUILLOW_TEST_RELEASES must name the engine update tests' releases (got '%1'); "
                                "ctest sets it and makes them first (the fixture input_releases: "
                                "tests/support/test_input.sh releases)")
                     .arg(folder);
        return {};
    }
    return folder;
}

bool ReleaseHost::prepare(QString *error)
{
    // Stops at the first input that is missing, so *error tells about that one.
    m_package = newestEnginePackage(error);
    if (m_package.isEmpty())
        return false;
    m_releases = releases(error);
    if (m_releases.isEmpty())
        return false;
    m_denoZip = denoZip(error);
    return !m_denoZip.isEmpty() && m_dir.isValid();
}

QString ReleaseHost::engineFile(const QString &name) const
{
    return m_releases + QStringLiteral("/engines/") + name;
}

bool ReleaseHost::unpackDeno(const QString &folder, QString *error)
{
    QDir().mkpath(folder);
    // Python's own zipfile module unpacks, so no unzip program is needed.
    if (!run(QString::fromLatin1(kPython), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-e"), m_denoZip, folder},
             error))
        return false;
    // zipfile does not restore the executable bit, so it is set here. The call fails when the file
    // is not there, which is how a zip without deno is noticed.
    if (!QFile::setPermissions(folder + QStringLiteral("/deno"),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        *error = QStringLiteral("%1 holds no deno after unpacking %2").arg(folder, m_denoZip);
        return false;
    }
    return true;
}

bool ReleaseHost::run(const QString &program, const QStringList &arguments, QString *error, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false both for a timeout and for a program that could not start. All
    // failures share the path below, since kill() does nothing to a process that has already
    // ended.
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(3000);
        *error = QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(QLatin1Char(' ')),
                                                         QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool ReleaseHost::start(QString *error)
{
    // Standard output must stay apart from error output, because the port and the log are read
    // from it.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QString::fromLatin1(kPython),
                   {QStringLiteral(QUILLOW_RELEASE_SERVER_SCRIPT), QStringLiteral("serve"), QStringLiteral("--root"),
                    m_releases + QStringLiteral("/releases"), QStringLiteral("--deno-zip"), m_denoZip,
                    QStringLiteral("--lifetime"), QStringLiteral("600")});
    QDeadlineTimer deadline(30000);
    // Waits for a complete line, not just for some bytes, so that half a port number is not taken
    // for the port.
    while (!m_server.canReadLine() && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning)
        m_server.waitForReadyRead(500);
    bool ok = false;
    // When the server ended or the time ran out, readLine() gives nothing and toInt fails just as
    // for text that is no number. "41873\n" gives 41873; "0" is turned down by the range check.
    m_port = QString::fromLatin1(m_server.readLine()).trimmed().toInt(&ok);
    if (!ok || m_port <= 0) {
        *error = QStringLiteral("the release server printed no port");
        m_port = 0;
        return false;
    }
    return true;
}

QString ReleaseHost::keyFile() const
{
    return m_releases + QStringLiteral("/release-key.asc");
}

QString ReleaseHost::recordUrl(const QString &release) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/release").arg(m_port).arg(release);
}

QString ReleaseHost::denoUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/deno").arg(m_port);
}

QString ReleaseHost::folderUrl(const QString &name) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name);
}

// Takes complete lines only; the start of an unfinished line stays in the process's buffer for the
// next call.
void ReleaseHost::readLog()
{
    while (m_server.canReadLine())
        m_log << QString::fromUtf8(m_server.readLine()).trimmed();
}

// Counts the log lines that are exactly "GET " and the path, so a request for /a/release does not
// count for /a. The count runs from the server's start: to see new requests alone, subtract an
// earlier count.
int ReleaseHost::requests(const QString &path)
{
    // The server logs a request before it answers it: all that was answered is here.
    m_server.waitForReadyRead(200);
    readLog();
    return m_log.count(QStringLiteral("GET ") + path);
}

qint64 ReleaseHost::bytesSent(const QString &path, int waitMs)
{
    // The space at the end keeps /a from matching a line about /ab. For "SENT /a 4096" the rest
    // after the prefix is 4096.
    const QString prefix = QStringLiteral("SENT ") + path + QLatin1Char(' ');
    QDeadlineTimer deadline(waitMs);
    // The log is searched before the deadline is checked, so a line that has already arrived is
    // found even with a waitMs of 0. Old lines stay in m_log, so a second call for the same path
    // gives the first figure again.
    for (;;) {
        readLog();
        for (const QString &line : qAsConst(m_log)) {
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).toLongLong();
        }
        if (deadline.hasExpired() || m_server.state() == QProcess::NotRunning)
            return -1;
        // With 120 ms left this waits 120 ms, with 20 seconds left 500 ms. The lower bound of 1
        // matters because waitForReadyRead takes -1 as no time limit.
        m_server.waitForReadyRead(int(qMin<qint64>(500, qMax<qint64>(1, deadline.remainingTime()))));
    }
}
