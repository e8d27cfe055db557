#include "jobs/jobstore.h"
#include "jobs/jobfilewriter.h"
#include <QDir>
#include <QFileInfo>

JobStore::JobStore(const QString &path) : m_path(path) {}

JobStore::~JobStore()
{
    m_writer.reset();
    m_lock.unlock();
}

JobStore::Opened JobStore::open()
{
    if (m_writer)
        return Opened::Writer;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    switch (m_lock.tryLock(m_path + QStringLiteral(".lock"), KernelLock::Mode::Exclusive, true)) {
    case KernelLock::Result::Busy:
        return Opened::HeldByAnotherCopy;
    case KernelLock::Result::Failed:
        return Opened::Failed;
    case KernelLock::Result::Locked:
        break;
    }
    removeUnfinishedWrites();
    m_writer = std::make_unique<JobFileWriter>(m_path);
    return Opened::Writer;
}

bool JobStore::close(int ms)
{
    if (!m_writer)
        return true;
    if (!m_writer->flushFor(ms))
        return false;
    m_writer.reset();
    m_lock.unlock();
    return true;
}

// A copy killed while it wrote leaves the new file's temporary beside the
// old one; only the writer, under the lock, may clear them away. Only names
// of the writer's own pattern: "jobs.json.backup" is the user's.
void JobStore::removeUnfinishedWrites()
{
    const QFileInfo file(m_path);
    QDir folder = file.absoluteDir();
    const QString pattern = file.fileName() + QLatin1String(JobFileWriter::unfinishedMark()) + QStringLiteral("??????");
    const QStringList leftovers = folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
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
