#include "support/releasehost.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {
const char *const kPython = "/usr/bin/python3";

QString gnupgHome(const QString &root)
{
    return root + QStringLiteral("/gpg");
}
} // namespace

ReleaseHost::ReleaseHost()
{
    // Short: gpg-agent puts its socket here.
    m_dir.setAutoRemove(true);
}

ReleaseHost::~ReleaseHost()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.closeWriteChannel(); // the server stops when its input ends
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
    if (QFileInfo::exists(gnupgHome(m_dir.path()))) {
        QProcess stop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GNUPGHOME"), gnupgHome(m_dir.path()));
        stop.setProcessEnvironment(env);
        stop.start(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("all")});
        stop.waitForFinished(10000);
    }
}

QString ReleaseHost::newestEnginePackage(QString *error)
{
    const QString folder = qEnvironmentVariable("QUILLOW_TEST_NEWEST_ENGINE");
    if (folder.isEmpty() || !QFileInfo::exists(folder + QStringLiteral("/yt_dlp/__init__.py"))) {
        *error = QStringLiteral("QUILLOW_TEST_NEWEST_ENGINE must name the folder that holds the newest Debian "
                                "engine's yt_dlp package (got '%1'); scripts/test.sh sets it from "
                                "bash -c 'source scripts/common.sh; newest_engine build/engines'")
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
                                "@deno/linux-x64-glibc (got '%1'); scripts/test.sh sets it from "
                                "bash -c 'source scripts/common.sh; test_deno_zip build/deno'")
                     .arg(zip);
        return {};
    }
    return zip;
}

bool ReleaseHost::prepare(QString *error)
{
    m_package = newestEnginePackage(error);
    if (m_package.isEmpty())
        return false;
    m_denoZip = denoZip(error);
    return !m_denoZip.isEmpty() && makeKeys(error);
}

bool ReleaseHost::unpackDeno(const QString &folder, QString *error)
{
    QDir().mkpath(folder);
    if (!run(QString::fromLatin1(kPython), {QStringLiteral("-m"), QStringLiteral("zipfile"), QStringLiteral("-e"), m_denoZip, folder},
             error))
        return false;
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GNUPGHOME"), gnupgHome(m_dir.path()));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(3000);
        *error = QStringLiteral("%1 %2 failed: %3").arg(program, arguments.join(QLatin1Char(' ')),
                                                         QString::fromUtf8(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool ReleaseHost::makeKeys(QString *error)
{
    if (!m_dir.isValid() || !QDir().mkpath(gnupgHome(m_dir.path())))
        return false;
    QFile::setPermissions(gnupgHome(m_dir.path()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QStringList generate{QStringLiteral("--batch"), QStringLiteral("--quiet"), QStringLiteral("--passphrase"),
                               QString(), QStringLiteral("--quick-gen-key")};
    const QStringList kind{QStringLiteral("ed25519"), QStringLiteral("sign"), QStringLiteral("never")};
    if (!run(QStringLiteral("gpg"), generate + QStringList{QStringLiteral("Quillow test release <release@127.0.0.1>")} + kind, error)
        || !run(QStringLiteral("gpg"), generate + QStringList{QStringLiteral("Someone else <other@127.0.0.1>")} + kind, error))
        return false;
    return run(QStringLiteral("gpg"), {QStringLiteral("--batch"), QStringLiteral("--armor"), QStringLiteral("--output"),
                                       keyFile(), QStringLiteral("--export"), QStringLiteral("release@127.0.0.1")},
               error);
}

QString ReleaseHost::makeEngine(const QString &package, const QString &name, const QString &version, bool broken,
                                QString *error)
{
    const QString out = m_dir.path() + QStringLiteral("/engines/") + name;
    QDir().mkpath(QFileInfo(out).path());
    QStringList arguments{QStringLiteral(QUILLOW_RELEASE_SERVER_SCRIPT), QStringLiteral("make-engine"), package, out};
    if (!version.isEmpty())
        arguments << QStringLiteral("--version") << version;
    if (broken)
        arguments << QStringLiteral("--broken");
    return run(QString::fromLatin1(kPython), arguments, error) ? out : QString();
}

bool ReleaseHost::addRelease(const QString &name, const QString &engineFile, const QString &version,
                             const QString &mutation, QString *error)
{
    return run(QString::fromLatin1(kPython),
               {QStringLiteral(QUILLOW_RELEASE_SERVER_SCRIPT), QStringLiteral("make-case"),
                m_dir.path() + QStringLiteral("/releases/") + name, QStringLiteral("--engine"), engineFile,
                QStringLiteral("--version"), version, QStringLiteral("--gnupghome"), gnupgHome(m_dir.path()),
                QStringLiteral("--key"), QStringLiteral("release@127.0.0.1"), QStringLiteral("--other-key"),
                QStringLiteral("other@127.0.0.1"), QStringLiteral("--mutation"), mutation},
               error);
}

bool ReleaseHost::start(QString *error)
{
    QDir().mkpath(m_dir.path() + QStringLiteral("/releases"));
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(QString::fromLatin1(kPython),
                   {QStringLiteral(QUILLOW_RELEASE_SERVER_SCRIPT), QStringLiteral("serve"), QStringLiteral("--root"),
                    m_dir.path() + QStringLiteral("/releases"), QStringLiteral("--deno-zip"), m_denoZip,
                    QStringLiteral("--lifetime"), QStringLiteral("600")});
    QDeadlineTimer deadline(30000);
    while (!m_server.canReadLine() && !deadline.hasExpired() && m_server.state() != QProcess::NotRunning)
        m_server.waitForReadyRead(500);
    bool ok = false;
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
    return m_dir.path() + QStringLiteral("/release-key.asc");
}

QString ReleaseHost::recordUrl(const QString &release) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2/release").arg(m_port).arg(release);
}

QString ReleaseHost::denoUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/deno").arg(m_port);
}

int ReleaseHost::requests(const QString &path)
{
    // The server logs a request before it answers it: all that was answered is here.
    m_server.waitForReadyRead(200);
    while (m_server.canReadLine())
        m_log << QString::fromUtf8(m_server.readLine()).trimmed();
    return m_log.count(QStringLiteral("GET ") + path);
}
