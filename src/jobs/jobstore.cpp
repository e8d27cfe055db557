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
    m_writer = std::make_unique<JobFileWriter>(m_path);
    return true;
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
