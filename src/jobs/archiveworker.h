#pragma once
#include "jobs/archiveids.h"
#include "jobs/downloadarchive.h"
#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <memory>

class QTimer;

// What the workers tell the program that ends.
struct ArchivesFinish {
    QSemaphore done;       // one release for each worker
    QAtomicInt unwritten;  // lines not written in time
};

// The file side of one archive, on the archives' own thread: reads what was
// added to the file, and appends this program's lines. A line that cannot
// be written yet (another program holds the file's lock, or the disk said
// no) waits and is tried again later, never dropped.
class ArchiveWorker : public QObject {
    Q_OBJECT
public:
    explicit ArchiveWorker(const QString &path);

    // Called on the worker's thread only.
    void refresh();
    void record(const QString &id);
    // Tries what waits until `deadline`, then tells `finish`: the program
    // is ending.
    void finish(QDeadlineTimer deadline, const std::shared_ptr<ArchivesFinish> &finish);

signals:
    // Lines read from the file: every line when `whole`, else those added since.
    void taken(const ArchiveIds &ids, bool whole);

private:
    void work();
    // Carries out `status`: hands on what was read, or tries again later.
    bool settled(DownloadArchive::Status status, const ArchiveIds &ids, bool whole);
    void retryLater(DownloadArchive::Status status);

    DownloadArchive m_file;
    QStringList m_waiting; // lines to write, in order
    bool m_readWanted = false;
    bool m_readOnce = false; // the file's lines were handed on once (or found unreadable)
    QTimer *m_retry = nullptr;
    int m_retryMs = 0;
    QString m_told; // the last failure written to the trace, told once
};
