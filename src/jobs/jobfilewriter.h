#pragma once
#include "jobs/keptjob.h"
#include <QList>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Writes the file of kept jobs on a thread of its own, so that the GUI
// thread never waits on the disk. Only the newest list handed in counts:
// lists that arrive while a write is under way replace each other, and the
// next write takes the last. Each write replaces the whole file at once
// (a crash leaves the old file or the new one, never a mix). The new file is
// first written beside the old one under a name of this program's own,
// "<file><unfinishedMark><six characters>", so that clearing away what a
// killed write left touches nothing else of the user's. The file stays
// within what the reader takes (encodeJobsWithin); rows left out are told
// on standard error.
class JobFileWriter {
public:
    explicit JobFileWriter(const QString &path);
    ~JobFileWriter(); // writes what is still waiting, then ends the thread
    JobFileWriter(const JobFileWriter &) = delete;
    JobFileWriter &operator=(const JobFileWriter &) = delete;

    void submit(const QList<KeptJob> &jobs);
    // Returns once everything submitted so far is on disk (or failed).
    void flush();
    // As flush(), but gives up after `ms` (a disk that hangs); true when done.
    bool flushFor(int ms);

    static const char *unfinishedMark();

    // For the benchmark: how much was written.
    qint64 bytesWritten() const;
    int writes() const;

private:
    void run();
    void write(const QList<KeptJob> &jobs);
    void tellLeftOut(int waiting, int started);

    const QString m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<QList<KeptJob>> m_pending;
    bool m_writing = false;
    bool m_stop = false;
    qint64 m_bytes = 0;
    int m_writes = 0;
    QString m_lastError;
    int m_waitingLeftOut = 0; // the writing thread's own
    int m_startedLeftOut = 0;
    std::thread m_thread;
};
