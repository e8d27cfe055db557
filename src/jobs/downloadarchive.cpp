#include "jobs/downloadarchive.h"
#include "platform/kernellock.h"
#include "platform/userdatafolder.h"
#include "platform/wholefile.h"
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <optional>

namespace {
// Another program holds the lock only while it rewrites one file.
constexpr int kLockWaitMs = 10000;
constexpr unsigned long kLockRetryMs = 5;

// The file's bytes; empty for a missing file; nullopt for one that cannot
// be read, is too large or is no regular file (a pipe would block us).
std::optional<QByteArray> readBounded(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QByteArray();
    if (!info.isFile() || info.size() > DownloadArchive::kLargestArchive)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(DownloadArchive::kLargestArchive + 1);
    if (bytes.size() > DownloadArchive::kLargestArchive || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QSet<QString> idsIn(const QByteArray &bytes)
{
    QSet<QString> ids;
    for (const QByteArray &line : bytes.split('\n')) {
        const QString id = QString::fromUtf8(line).trimmed();
        if (!id.isEmpty())
            ids.insert(id);
    }
    return ids;
}

// Makes each missing folder of `path` private to the user.
bool makeFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (info.exists() || !makeFolder(info.absolutePath()) || !QDir().mkdir(path))
        return false;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

bool lockWithin(KernelLock &lock, const QString &path, int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    while (lock.tryLock(path, KernelLock::Mode::Exclusive, true) != KernelLock::Result::Locked) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kLockRetryMs);
    }
    return true;
}

} // namespace

DownloadArchive::DownloadArchive(const QString &path) : m_path(path) {}

QString DownloadArchive::pathFor(const QString &folder, const QString &configured)
{
    if (!configured.isEmpty())
        return configured;
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(folder).toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return userDataFolder() + QStringLiteral("/archives/") + QString::fromLatin1(digest) + QStringLiteral(".txt");
}

QString DownloadArchive::idOf(const QString &extractorKey, const QString &videoId)
{
    return extractorKey.toLower() + QLatin1Char(' ') + videoId;
}

QSet<QString> DownloadArchive::load() const
{
    return idsIn(readBounded(m_path).value_or(QByteArray()));
}

bool DownloadArchive::contains(const QString &id) const
{
    return load().contains(id.trimmed());
}

bool DownloadArchive::record(const QString &id)
{
    const QString line = id.trimmed();
    // A line break would make the id two lines of the file.
    if (line.isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        return false;
    if (!makeFolder(QFileInfo(m_path).absolutePath()))
        return false;
    KernelLock lock;
    if (!lockWithin(lock, m_path + QStringLiteral(".lock"), kLockWaitMs))
        return false;
    std::optional<QByteArray> bytes = readBounded(m_path);
    if (!bytes)
        return false;
    if (idsIn(*bytes).contains(line))
        return true;
    if (!bytes->isEmpty() && !bytes->endsWith('\n'))
        bytes->append('\n');
    bytes->append(line.toUtf8()).append('\n');
    return writeWholeFile(m_path, *bytes);
}
