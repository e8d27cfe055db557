#pragma once
#include "jobs/jobfile.h"
#include "platform/kernellock.h"
#include <QString>
#include <memory>

class JobFileWriter;

// The store of kept jobs of one user: the file, and a lock beside it that
// makes the first running copy of the program its only writer. The lock is
// the kernel's, so it ends with its copy however that copy ends: a copy that
// crashed, was killed or ran on another machine of a shared home leaves
// nothing that would lock the next start out. A copy that finds the lock
// held keeps its jobs in memory only: it reads nothing and writes nothing,
// so two copies never resume the same files nor write over each other's jobs.
class JobStore {
public:
    explicit JobStore(const QString &path);
    ~JobStore(); // writes what is still waiting
    JobStore(const JobStore &) = delete;
    JobStore &operator=(const JobStore &) = delete;

    enum class Opened { Writer, HeldByAnotherCopy, Failed };
    // Takes the lock. Failed when the lock file cannot be opened or locked
    // (one left by a start as another user); errorString() says why.
    Opened open();
    QString errorString() const { return m_lock.errorString(); }
    bool isWriter() const { return m_writer != nullptr; }
    QString path() const { return m_path; }

    // The kept jobs (empty unless this copy is the writer).
    LoadedJobs load() const;
    // Hands the new list to the writing thread; no-op unless the writer.
    void save(const QList<KeptJob> &jobs);
    // Waits until everything saved so far is on disk.
    void flush();
    // The last write of a run: waits at most `ms` for the disk, then gives
    // the store up (nothing is written after it) and releases the lock, so
    // that the next start is the writer at once. False when the disk did not
    // finish in time; the lock then stays until the process ends.
    bool close(int ms);

    qint64 bytesWritten() const;
    int writes() const;

private:
    void removeUnfinishedWrites();

    QString m_path;
    KernelLock m_lock;
    std::unique_ptr<JobFileWriter> m_writer;
};
