#include "jobs/jobstore.h"
#include "jobs/jobfilewriter.h"
#include <QDir>
#include <QFileInfo>

JobStore::JobStore(const QString &path) : m_path(path), m_lock(path + QStringLiteral(".lock"))
{
    // A lock is stale only when its process is gone, never by its age: a
    // copy that has run for days still holds it.
    m_lock.setStaleLockTime(0);
}

JobStore::~JobStore()
{
    m_writer.reset();
    if (m_lock.isLocked())
        m_lock.unlock();
}

bool JobStore::open()
{
    if (m_writer)
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (!m_lock.tryLock(0))
        return false;
    removeUnfinishedWrites();
    m_writer = std::make_unique<JobFileWriter>(m_path);
    return true;
}

// A copy killed while it wrote leaves the new file's temporary beside the
// old one; only the writer, under the lock, may clear them away.
void JobStore::removeUnfinishedWrites()
{
    const QFileInfo file(m_path);
    QDir folder = file.absoluteDir();
    const QStringList leftovers = folder.entryList({file.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : leftovers)
        folder.remove(name);
}

LoadedJobs JobStore::load() const
{
    return m_writer ? loadJobFile(m_path) : LoadedJobs();
}

void JobStore::save(const QList<KeptJob> &jobs)
{
    if (m_writer)
        m_writer->submit(jobs);
}

void JobStore::flush()
{
    if (m_writer)
        m_writer->flush();
}

qint64 JobStore::bytesWritten() const { return m_writer ? m_writer->bytesWritten() : 0; }
int JobStore::writes() const { return m_writer ? m_writer->writes() : 0; }
