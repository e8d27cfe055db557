#include "jobs/archiveindex.h"
#include "jobs/archiveworker.h"

namespace {
// Lines from elsewhere up to this many join one set; more (the engine run
// by hand on a whole channel) stay a set of their own, so that taking
// them in costs the GUI thread nothing.
constexpr int kJoinedAtMost = 256;
} // namespace

ArchiveIndex::ArchiveIndex(const QString &path, ArchiveWorker *worker, QObject *parent)
    : QObject(parent), m_path(path), m_worker(worker)
{
    connect(worker, &ArchiveWorker::taken, this, &ArchiveIndex::take);
}

bool ArchiveIndex::contains(const QString &archiveId) const
{
    if (m_mine.contains(archiveId) || m_added.contains(archiveId))
        return true;
    for (const ArchiveIds &ids : m_read) {
        if (ids.contains(archiveId))
            return true;
    }
    return false;
}

void ArchiveIndex::record(const QString &archiveId)
{
    const QString line = archiveId.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1String("? ")) || contains(line))
        return;
    m_mine.insert(line);
    ArchiveWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker, line] { worker->record(line); }, Qt::QueuedConnection);
}

void ArchiveIndex::refresh()
{
    ArchiveWorker *worker = m_worker;
    QMetaObject::invokeMethod(worker, [worker] { worker->refresh(); }, Qt::QueuedConnection);
}

void ArchiveIndex::take(const ArchiveIds &ids, bool whole)
{
    if (whole) {
        // What was read before goes, on the worker's thread: freeing a
        // large set takes as long as making it.
        QList<ArchiveIds> old;
        old.swap(m_read);
        old.append(m_added);
        m_added = ArchiveIds();
        QMetaObject::invokeMethod(m_worker, [old = std::move(old)] {}, Qt::QueuedConnection);
        m_read.append(ids);
    } else if (ids.size() <= kJoinedAtMost) {
        m_added.insert(ids);
    } else {
        m_read.append(ids);
    }
    if (!m_ready) {
        m_ready = true;
        emit ready();
    } else {
        emit changed();
    }
}
