#include "jobs/archiveworker.h"
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {
// Another program holds the lock only while it adds a line or reads the file.
constexpr int kBusyFirstMs = 5;
constexpr int kBusyLongestMs = 1000;
// A folder or a disk that says no may take the user a while to mend.
constexpr int kFailedFirstMs = 2000;
constexpr int kFailedLongestMs = 60000;
constexpr unsigned long kFinishRetryMs = 20;
} // namespace

ArchiveWorker::ArchiveWorker(const QString &path) : m_file(path) {}

void ArchiveWorker::refresh()
{
    m_readWanted = true;
    work();
}

void ArchiveWorker::record(const QString &id)
{
    m_waiting.append(id);
    work();
}

// The read first, so that the file's lines are known as soon as can be;
// then every line that waits, in order, until the file says wait.
void ArchiveWorker::work()
{
    if (m_retry && m_retry->isActive())
        return; // the retry comes on its own
    if (m_readWanted) {
        ArchiveIds ids;
        bool whole = false;
        const DownloadArchive::Status status = m_file.read(&ids, &whole);
        if (status == DownloadArchive::Status::Failed && !m_readOnce) {
            // A file that cannot be read holds nothing that is known, as
            // when there is none; those who wait for the first read go on.
            emit taken(ArchiveIds(), true);
            m_readOnce = true;
        }
        if (!settled(status, ids, whole))
            return;
        m_readWanted = false;
    }
    while (!m_waiting.isEmpty()) {
        ArchiveIds ids;
        bool whole = false;
        const DownloadArchive::Status status = m_file.record(m_waiting.first(), &ids, &whole);
        if (!settled(status, ids, whole))
            return;
        m_waiting.removeFirst();
    }
}

bool ArchiveWorker::settled(DownloadArchive::Status status, const ArchiveIds &ids, bool whole)
{
    if (status != DownloadArchive::Status::Done) {
        retryLater(status);
        return false;
    }
    m_retryMs = 0;
    if (whole || !ids.isEmpty())
        emit taken(ids, whole);
    m_readOnce = m_readOnce || whole;
    if (!m_told.isEmpty()) {
        std::fprintf(stderr, "lists: the download archive %s can be used again\n", qPrintable(m_file.path()));
        m_told.clear();
    }
    return true;
}

void ArchiveWorker::retryLater(DownloadArchive::Status status)
{
    const bool busy = status == DownloadArchive::Status::Busy;
    if (!busy && m_file.errorString() != m_told) {
        m_told = m_file.errorString();
        const QString waiting = m_waiting.isEmpty() ? QStringLiteral("tried again later")
                                                    : QStringLiteral("%1 line(s) wait and are tried again")
                                                          .arg(m_waiting.size());
        std::fprintf(stderr, "lists: %s (%s); %s\n", qPrintable(m_told), qPrintable(m_file.path()),
                     qPrintable(waiting));
    }
    const int first = busy ? kBusyFirstMs : kFailedFirstMs;
    const int longest = busy ? kBusyLongestMs : kFailedLongestMs;
    m_retryMs = m_retryMs == 0 ? first : qMin(m_retryMs * 2, longest);
    if (!m_retry) {
        m_retry = new QTimer(this);
        m_retry->setSingleShot(true);
        connect(m_retry, &QTimer::timeout, this, &ArchiveWorker::work);
    }
    m_retry->start(m_retryMs);
}

void ArchiveWorker::finish(QDeadlineTimer deadline, const std::shared_ptr<ArchivesFinish> &finish)
{
    while (!m_waiting.isEmpty() && !deadline.hasExpired()) {
        if (m_retry)
            m_retry->stop();
        work();
        if (!m_waiting.isEmpty())
            QThread::msleep(kFinishRetryMs);
    }
    if (!m_waiting.isEmpty()) {
        std::fprintf(stderr, "lists: %d line(s) not yet added to the download archive %s: %s\n",
                     int(m_waiting.size()), qPrintable(m_file.path()),
                     m_told.isEmpty() ? "another program holds it" : qPrintable(m_told));
        finish->unwritten.fetchAndAddRelaxed(int(m_waiting.size()));
    }
    finish->done.release();
}
