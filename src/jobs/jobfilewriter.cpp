/*
 * Writes the rows to disk on a thread of its own, so that the caller of submit() does not wait for
 * the disk. submit() leaves a list in m_pending and wakes run(), which takes it and calls write()
 * with the mutex released. flush() and flushFor() wait until nothing is pending or being written.
 * m_mutex guards what both sides touch; the counts of rows left out are used on the writer thread
 * alone.
 */
#include "jobs/jobfilewriter.h"
#include "jobs/jobfile.h"
#include "platform/wholefile.h"
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <chrono>
#include <cstdio>

const char *JobFileWriter::unfinishedMark() { return ".unfinished-"; }

// The thread may enter run() at once, so the members that run() uses must be declared before
// m_thread.
JobFileWriter::JobFileWriter(const QString &path) : m_path(path), m_thread([this] { run(); }) {}

// Rows still pending are written first, since run() looks at m_pending before it stops; the join
// lasts as long as that write.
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
        // Replaces a list not yet taken: three submits during one write lead to one more write, of
        // the third list.
        m_pending = jobs;
    }
    m_wake.notify_all();
}

void JobFileWriter::flush()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_writing; });
}

// False when the time runs out first; the write itself goes on.
bool JobFileWriter::flushFor(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_pending && !m_writing; });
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
        // Moving the list out leaves the optional engaged, so without the reset the loop would
        // write again and flush() would not return.
        m_pending.reset();
        m_writing = true;
        // write() locks the mutex itself and would deadlock if it were still held here.
        lock.unlock();
        write(jobs);
        lock.lock();
        m_writing = false;
        m_idle.notify_all();
    }
    m_idle.notify_all();
}

// Rows that do not fit the file stay in the window, but the next start will
// not have them: say how many, once for each new count.
void JobFileWriter::tellLeftOut(int waiting, int started)
{
    if (waiting == m_waitingLeftOut && started == m_startedLeftOut)
        return;
    m_waitingLeftOut = waiting;
    m_startedLeftOut = started;
    if (waiting == 0 && started == 0) {
        std::fprintf(stderr, "jobs: every row is kept in %s again\n", qPrintable(m_path));
        return;
    }
    QStringList rows;
    if (waiting > 0)
        rows << QStringLiteral("%1 waiting %2").arg(waiting).arg(waiting == 1 ? "row" : "rows");
    if (started > 0)
        rows << QStringLiteral("%1 started %2").arg(started).arg(started == 1 ? "row" : "rows");
    // One row in total reads "1 waiting row is not kept"; 2 and 1 read "2 waiting rows and 1
    // started row are not kept".
    const bool one = waiting + started == 1;
    std::fprintf(stderr, "jobs: %s holds at most %lld bytes: %s %s not kept in it, and the next start will not have %s\n",
                 qPrintable(m_path), static_cast<long long>(kLargestJobFile),
                 qPrintable(rows.join(QStringLiteral(" and "))), one ? "is" : "are", one ? "it" : "them");
}

void JobFileWriter::write(const QList<KeptJob> &jobs)
{
    const BoundedJobs bounded = encodeJobsWithin(jobs);
    tellLeftOut(bounded.waitingLeftOut, bounded.startedLeftOut);
    const QByteArray &bytes = bounded.bytes;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QString error;
    writeWholeFile(m_path, bytes, &error, QLatin1String(unfinishedMark()));
    std::lock_guard<std::mutex> lock(m_mutex);
    if (error.isEmpty()) {
        m_bytes += bytes.size();
        ++m_writes;
        // Forgotten after a success, so that the same error is told again if it comes back.
        m_lastError.clear();
        return;
    }
    // A full disk fails every write alike: say so once, not once a second.
    if (error != m_lastError) {
        m_lastError = error;
        std::fprintf(stderr, "jobs: cannot write %s: %s\n", qPrintable(m_path), qPrintable(m_lastError));
    }
}
