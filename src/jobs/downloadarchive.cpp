#include "jobs/downloadarchive.h"
#include "platform/userdatafolder.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Enough of the last bytes read to tell the same file from one written anew.
constexpr int kLastLineKept = 128;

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

// Whether the file of `size` bytes is empty or ends in a newline.
bool endsALine(const QString &path, qint64 size)
{
    if (size == 0)
        return true;
    QFile file(path);
    char last = 0;
    return file.open(QIODevice::ReadOnly) && file.seek(size - 1) && file.getChar(&last) && last == '\n';
}

// What the path holds, when it is no archive to read or add to.
QString notAnArchive(const QFileInfo &info)
{
    if (!info.isFile())
        return QStringLiteral("%1 is no regular file").arg(info.fileName());
    if (info.size() > DownloadArchive::kLargestArchive)
        return QStringLiteral("%1 is larger than %2 MiB").arg(info.fileName()).arg(DownloadArchive::kLargestArchive >> 20);
    return QString();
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

DownloadArchive::Status DownloadArchive::fail(const QString &error)
{
    m_error = error;
    return Status::Failed;
}

DownloadArchive::Status DownloadArchive::take(KernelLock &lock, KernelLock::Mode mode, bool create)
{
    switch (lock.tryLock(m_path, mode, create)) {
    case KernelLock::Result::Busy:
        return Status::Busy;
    case KernelLock::Result::Failed:
        return fail(lock.errorString());
    case KernelLock::Result::Locked:
        break;
    }
    return Status::Done;
}

DownloadArchive::Status DownloadArchive::read(ArchiveIds *ids, bool *whole)
{
    *whole = false;
    m_error.clear();
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink()) {
        // Gone: nothing is recorded any more.
        *whole = m_seenSize != 0;
        m_read = m_seenSize = 0;
        m_lastBytes.clear();
        return Status::Done;
    }
    const QString wrong = notAnArchive(info);
    if (!wrong.isEmpty())
        return fail(wrong);
    if (info.size() == m_seenSize && info.lastModified() == m_seenTime)
        return Status::Done;
    KernelLock lock;
    const Status locked = take(lock, KernelLock::Mode::Shared, false);
    return locked == Status::Done ? readLocked(ids, whole) : locked;
}

DownloadArchive::Status DownloadArchive::readLocked(ArchiveIds *ids, bool *whole)
{
    *whole = false;
    const QFileInfo info(m_path);
    const QString wrong = notAnArchive(info);
    if (!wrong.isEmpty())
        return fail(wrong);
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(info.fileName()));
    bool fromStart = m_seenSize < 0 || file.size() < m_read;
    if (!fromStart && !m_lastBytes.isEmpty())
        fromStart = !file.seek(m_read - m_lastBytes.size()) || file.read(m_lastBytes.size()) != m_lastBytes;
    if (fromStart) {
        m_read = 0;
        m_lastBytes.clear();
        *whole = true;
    }
    if (!file.seek(m_read))
        return fail(QStringLiteral("cannot read %1").arg(info.fileName()));
    const QByteArray bytes = file.read(kLargestArchive - m_read);
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1").arg(info.fileName()));
    // Only whole lines: what follows the last newline is still being written, or was cut short.
    const int end = bytes.lastIndexOf('\n') + 1;
    if (*whole)
        ids->reserve(int(bytes.count('\n')));
    int from = 0;
    while (from < end) {
        const int to = bytes.indexOf('\n', from);
        ids->insertUtf8(bytes.constData() + from, to - from);
        from = to + 1;
    }
    m_lastBytes = (m_lastBytes + bytes.left(end)).right(kLastLineKept);
    m_read += end;
    m_seenSize = m_read + (bytes.size() - end);
    m_seenTime = info.lastModified();
    return Status::Done;
}

DownloadArchive::Status DownloadArchive::record(const QString &id, ArchiveIds *ids, bool *whole)
{
    *whole = false;
    m_error.clear();
    const QString line = id.trimmed();
    // A line break would make the id two lines of the file.
    if (line.isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        return fail(QStringLiteral("\"%1\" is no archive line").arg(id));
    const QFileInfo info(m_path);
    if (!makeFolder(info.absolutePath()))
        return fail(QStringLiteral("cannot make the folder %1").arg(info.absolutePath()));
    if (info.exists() || info.isSymLink()) {
        const QString wrong = notAnArchive(info);
        if (!wrong.isEmpty())
            return fail(wrong);
    }
    KernelLock lock;
    const Status locked = take(lock, KernelLock::Mode::Exclusive, true);
    if (locked != Status::Done)
        return locked;
    const Status taken = readLocked(ids, whole);
    if (taken != Status::Done)
        return taken;
    if (ids->contains(line))
        return Status::Done;
    QFile file(m_path);
    // Unbuffered: a write that fails is undone here, not tried again when the file closes.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fail(QStringLiteral("cannot write to %1").arg(info.fileName()));
    const qint64 before = file.size();
    // A last line cut short stays a line of its own, never the start of this
    // one. Judged by the file's last byte now, not by what the read found:
    // the engine lets go of its lock before its line reaches the file, so
    // the read may have met that line half written (a write that crosses a
    // page lands in two steps) or not yet there, and a newline put after it
    // would be a blank line.
    QByteArray bytes = endsALine(m_path, before) ? QByteArray() : QByteArray("\n");
    bytes += line.toUtf8() + '\n';
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        // What was there before stays, whole: the lock keeps other writers
        // out, all but such a late line, which a disk this full refuses too.
        file.resize(before);
        return fail(QStringLiteral("cannot write to %1: %2").arg(info.fileName(), why));
    }
    file.close();
    // Bytes between what was read and this line (a line cut short, now one
    // of its own, or the engine's late one) are read with it the next time.
    if (before != m_read)
        return Status::Done;
    m_read = before + bytes.size();
    m_lastBytes = (m_lastBytes + bytes).right(kLastLineKept);
    m_seenSize = m_read;
    m_seenTime = QFileInfo(m_path).lastModified();
    return Status::Done;
}
