// Kept jobs: unfinished rows written to the user's data folder as they
// change, and brought back at the next start.
#include "app/window.h"
#include "jobs/jobstore.h"
#include "jobs/outputtemplate.h"
#include "platform/folderdevice.h"
#include "workers/downloadoptions.h"
#include "workers/downloadthread.h"
#include <QThread>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {
const int kProgressSaveMs = 1000; // progress reaches the disk at most once a second
// A disk that hangs (a network home gone away) must not keep the program
// from ending; the file then stays as the last finished write left it.
const int kFinalWriteMs = 5000;
// As many thumbnail fetches at once as analyses: a long kept list must not
// start a thread and a connection per row at start-up.
const int kRestoredThumbnailsAtOnce = 3;
} // namespace

void Window::keepJobs(const QString &file)
{
    m_jobStore = std::make_shared<JobStore>(file);
    const JobStore::Opened opened = m_jobStore->open();
    if (opened == JobStore::Opened::Failed) {
        std::fprintf(stderr,
                     "jobs: %s (in %s); this copy keeps its jobs in memory only, and they are not kept for the "
                     "next start\n",
                     qPrintable(m_jobStore->errorString()), qPrintable(QFileInfo(file).absolutePath()));
        return;
    }
    if (opened == JobStore::Opened::HeldByAnotherCopy) {
        // The store stays the other copy's for the whole run: taking it over
        // once that copy ends would mean merging its jobs with these.
        std::fprintf(stderr,
                     "jobs: another running copy keeps the jobs in %s; this copy keeps its jobs in memory only, "
                     "and they are not kept for the next start, even once the other copy has ended\n",
                     qPrintable(file));
        return;
    }
    m_progressSave = new QTimer(this);
    m_progressSave->setSingleShot(true);
    m_progressSave->setInterval(kProgressSaveMs);
    connect(m_progressSave, &QTimer::timeout, this, &Window::saveJobs);
    // Changes of state go to disk at once, but changes made together (a
    // thousand rows of a list made, closed one after the other) in one write.
    m_stateSave = new QTimer(this);
    m_stateSave->setSingleShot(true);
    m_stateSave->setInterval(0);
    connect(m_stateSave, &QTimer::timeout, this, &Window::saveJobs);
    // The program ends soon after its window closes: what the rows show then
    // must be on disk first.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &Window::keepJobsNow);

    const LoadedJobs loaded = m_jobStore->load();
    for (const QString &problem : loaded.problems)
        std::fprintf(stderr, "jobs: %s\n", qPrintable(problem));
    for (const KeptJob &job : loaded.jobs)
        restoreRow(job);
    showCount();
    startWaitingThumbnails();
    startQueued();
}

const JobStore *Window::jobStore() const { return m_jobStore.get(); }

void Window::keepJobsNow()
{
    if (!m_jobStore)
        return;
    saveJobs();
    if (!m_jobStore->close(kFinalWriteMs))
        std::fprintf(stderr, "jobs: the last write to %s did not finish in time\n", qPrintable(m_jobStore->path()));
}

void Window::jobsChanged()
{
    if (m_jobStore && m_jobStore->isWriter() && !m_stateSave->isActive())
        m_stateSave->start();
}

void Window::progressArrived()
{
    if (m_progressSave && !m_progressSave->isActive())
        m_progressSave->start();
}

void Window::saveJobs()
{
    if (!m_jobStore || !m_jobStore->isWriter())
        return;
    QList<KeptJob> jobs;
    for (int index = 0; index < formatVaules1List.size(); ++index) {
        if (const std::optional<KeptJob> job = keptJobAt(index))
            jobs.append(*job);
    }
    m_jobStore->save(jobs);
}

// A row is kept from its confirmed choice until it completes or is closed.
std::optional<KeptJob> Window::keptJobAt(int index) const
{
    const int row = index + 1;
    const QListWidgetItem *item = listWidget->item(index);
    if (!item || item->isHidden() || m_finishedRows.contains(row))
        return std::nullopt;
    if (formatVaules1List.at(index).isEmpty())
        return keptWaitingJobAt(index);
    KeptJob job;
    if (isListRow(row))
        job.entry = m_listRows.value(row);
    job.address = url_list.at(index);
    job.choice = formatVaules1List.at(index);
    job.outputTemplate = outmlpList.at(index);
    job.offset = carriedOffset(row);
    job.title = titleList.at(index)->text();
    job.size = totalList.at(index)->text();
    job.bar = progressBarList.at(index)->value();
    job.percent = lable11List.at(index)->text();
    job.duration = etaList.at(index)->text();
    job.extension = houzhuiList.at(index)->text();
    job.thumbnail = m_thumbnailAddresses.value(row);
    if (!m_folderDevices.contains(row)) {
        const QString device = folderDevice(browseFileList.at(index));
        if (!device.isEmpty())
            m_folderDevices.insert(row, device);
    }
    job.device = m_folderDevices.value(row);
    if (afterFormatList.at(index) && !retryList.at(index)->isHidden())
        job.state = KeptJob::State::Failed;
    else if (!lablegifList.at(index)->isHidden())
        job.state = afterFormatList.at(index) ? KeptJob::State::Restarting : KeptJob::State::Starting;
    else if (!startList.at(index)->isHidden())
        job.state = KeptJob::State::Paused;
    else
        job.state = KeptJob::State::Downloading;
    return job;
}

int Window::carriedOffset(int row) const
{
    if (const Download *worker = downloadAt(row))
        return worker->getfffff();
    return m_restoredOffsets.value(row, 0);
}

// The row as it was last shown, held: the paused look with resume and close,
// or the failed look with retry. No worker runs until the user asks.
void Window::restoreRow(const KeptJob &job)
{
    if (job.state == KeptJob::State::Waiting)
        return restoreWaitingRow(job);
    url_list.append(job.address);
    ++globalRow;
    ++globalTemp;
    rowFormat = globalRow;
    const int row = rowFormat;
    const int index = row - 1;
    QVariantList choice = job.choice;
    choice[6] = row;
    afterFormatList.append(true); // resume and retry start the download, not the analysis
    formatVaules1List.append(choice);
    outmlpList.append(job.outputTemplate);
    browseFileList.append(choice.value(0).toString());
    reserveOutputTemplate(job.outputTemplate);
    m_restoredOffsets.insert(row, job.offset);
    m_folderDevices.insert(row, job.device); // unknown stays unknown
    buildRow(row, job.address);

    QProgressBar *bar = progressBarList.at(index);
    bar->setMaximum(isMergeFlag(choice.value(7)) ? 110 : 100);
    bar->setValue(job.bar);
    bar->show();
    titleList.at(index)->setText(job.title);
    totalList.at(index)->setText(job.size);
    lable11List.at(index)->setText(job.percent);
    etaList.at(index)->setText(job.duration);
    houzhuiList.at(index)->setText(job.extension);
    lable7List.at(index)->hide();
    lableaList.at(index)->hide();
    lablegifList.at(index)->hide();
    if (job.state == KeptJob::State::Failed) {
        showDownloadFailedLook(index);
    } else {
        for (QLabel *detail : {lable8List.at(index), lable9List.at(index), lable10List.at(index), totalList.at(index),
                               houzhuiList.at(index), etaList.at(index), lable11List.at(index)})
            detail->show();
        startList.at(index)->show();
        closeList.at(index)->show();
    }
    if (!job.thumbnail.isEmpty()) {
        m_thumbnailAddresses.insert(row, job.thumbnail);
        m_waitingThumbnails.append({row, job.thumbnail});
    }
    if (job.entry)
        m_listRows.insert(row, restoredEntry(*job.entry));
}

// A list row that had no choice yet: it waits again, and the queue goes on.
std::optional<KeptJob> Window::keptWaitingJobAt(int index) const
{
    const int row = index + 1;
    if (!isListRow(row))
        return std::nullopt;
    KeptJob job;
    job.address = url_list.at(index);
    job.title = titleList.at(index)->text();
    job.entry = m_listRows.value(row);
    job.state = KeptJob::State::Waiting;
    return job;
}

void Window::restoreWaitingRow(const KeptJob &job)
{
    addWaitingRow(restoredEntry(*job.entry), job.title.isEmpty() ? job.address : job.title);
}

// The rows of one list kept from the last run are one list again; its
// title was not kept.
ListEntryJob Window::restoredEntry(const ListEntryJob &kept)
{
    auto known = m_keptListIds.constFind(kept.listId);
    const int id = known != m_keptListIds.constEnd() ? *known : ++m_lastListId;
    m_keptListIds.insert(kept.listId, id);
    ++m_listTallies[id].rows;
    ListEntryJob entry = kept;
    entry.listId = id;
    return entry;
}

void Window::startWaitingThumbnails()
{
    while (m_restoredFetches < kRestoredThumbnailsAtOnce && !m_waitingThumbnails.isEmpty()) {
        const QPair<int, QString> next = m_waitingThumbnails.takeFirst();
        // A download of the row has fetched the picture of its own since.
        if (m_thumbnailAddresses.value(next.first) != next.second
            || thread_pool.contains(QStringLiteral("thread_pool_image") + QString::number(next.first)))
            continue;
        image_url({next.first, next.second});
        QThread *worker = thread_pool.value(QStringLiteral("thread_pool_image") + QString::number(next.first));
        if (!worker)
            continue;
        ++m_restoredFetches;
        connect(worker, &QThread::finished, this, [this] {
            --m_restoredFetches;
            startWaitingThumbnails();
        });
    }
}

// Resume on a restored row: a new download worker, as a retry starts one,
// with the kept choice, template and offset; the engine goes on with the
// partial files it finds.
bool Window::resumeRestored(int row)
{
    if (!m_restoredOffsets.contains(row) || row > startList.size() || startList.at(row - 1)->isHidden())
        return false;
    if (!startsNowOrWaits(row))
        return true;
    buttonList.at(row - 1)->show();
    startList.at(row - 1)->hide();
    closeList.at(row - 1)->hide();
    download_url(formatVaules1List.at(row - 1), outmlpList.at(row - 1), true, row);
    return true;
}

// The folder of a kept job may be gone since: a drive not mounted, a folder
// removed. The engine would make it anew, perhaps on another disk than the
// user chose; the attempt fails instead, and retry tries again.
bool Window::keptFolderIsGone(int row) const
{
    if (!m_restoredOffsets.contains(row))
        return false;
    const QString folder = browseFileList.at(row - 1);
    if (!QDir(folder).exists())
        return true;
    // Its drive no longer mounted: the mount point is still there, empty,
    // on another file system.
    const QString device = m_folderDevices.value(row);
    return !device.isEmpty() && folderDevice(folder) != device;
}
