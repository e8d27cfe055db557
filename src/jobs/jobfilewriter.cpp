#include "jobs/jobfilewriter.h"
#include "jobs/jobfile.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

JobFileWriter::JobFileWriter(const QString &path) : m_path(path), m_thread([this] { run(); }) {}

JobFileWriter::~JobFileWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void JobFileWriter::submit(const QList<KeptJob> &jobs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = jobs;
    }
    m_wake.notify_all();
}

void JobFileWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_writing; });
}

qint64 JobFileWriter::bytesWritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

int JobFileWriter::writes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
}

void JobFileWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stop; });
        if (!m_pending)
            break; // stopping, with nothing left to write
        const QList<KeptJob> jobs = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        lock.unlock();
        write(jobs);
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
    }
    m_idle.notify_all();
}

void JobFileWriter::write(const QList<KeptJob> &jobs)
{
    const QByteArray bytes = encodeJobs(jobs);
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ok) {
        m_bytes += bytes.size();
        ++m_writes;
        m_lastError.clear();
        return;
    }
    // A full disk fails every write alike: say so once, not once a second.
    if (file.errorString() != m_lastError) {
        m_lastError = file.errorString();
        std::fprintf(stderr, "jobs: cannot write %s: %s\n", qPrintable(m_path), qPrintable(m_lastError));
    }
}
