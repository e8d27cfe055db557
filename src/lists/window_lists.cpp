// Pasted lists: the entries as the engine reads them, the list dialog, and
// a waiting row for every chosen entry.
#include "analysis/formatthread.h"
#include "app/window.h"
#include "jobs/archiveindex.h"
#include "jobs/archives.h"
#include "jobs/downloadarchive.h"
#include "lists/listdialog.h"
#include "lists/listentry.h"
#include "lists/listsettings.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace {
// Rows are made a few at a time, so that the window goes on answering
// while a thousand of them come.
constexpr int kRowMakingMs = 10;
// The next slice waits for a timer, not a posted call: posted calls run
// before the timers and the input that came meanwhile, so two slices and
// the list's layout between them would make one stall.
constexpr int kBetweenSlicesMs = 1;
} // namespace

struct Window::ListRead {
    QString title;
    int expected = -1;
    QList<ListEntry> entries; // what came before the dialog opened
    bool done = false;
    bool truncated = false;
    QString note;
    ListDialog *dialog = nullptr;
    bool dialogOpened = false;
    ListSettings settings = ListSettings::read();
};

FormatThread *Window::analysisWorker(int row)
{
    if (!isListRow(row))
        return new FormatThread(url_list.at(row - 1), row);
    // An entry's turn: this is the start of its download, and counts as one.
    const ListEntryJob &job = m_listRows[row];
    m_activeDownloads.insert(row);
    return job.url.isEmpty() ? FormatThread::forEntry(job.list, job.index, row)
                             : FormatThread::forEntry(job.url, 0, row);
}

void Window::listBatch(QVariantList values)
{
    const int row = values.value(0).toInt();
    const ListBatch batch = values.value(1).value<ListBatch>();
    if (row < 1 || row > lable7List.size())
        return;
    if (batch.isHeader) {
        auto read = std::make_shared<ListRead>();
        read->title = batch.title;
        read->expected = batch.count.value_or(-1);
        m_listReads.insert(row, read);
        return;
    }
    const std::shared_ptr<ListRead> read = m_listReads.value(row);
    if (!read)
        return;
    if (batch.countChanged)
        read->expected = batch.count.value_or(-1);
    if (read->dialog) {
        if (batch.countChanged)
            read->dialog->setExpectedCount(read->expected);
        read->dialog->addEntries(batch.entries);
        if (batch.done)
            read->dialog->readingDone(batch.truncated, batch.note);
        return;
    }
    read->entries += batch.entries;
    read->done = batch.done;
    read->truncated = batch.truncated;
    read->note = batch.note;
    if (read->dialogOpened)
        return;
    if (read->entries.isEmpty()) {
        if (batch.done) {
            m_listReads.remove(row);
            exception({QStringLiteral("error"), row, QStringLiteral("the list holds no entries")});
        }
        return;
    }
    read->dialogOpened = true;
    analysisDone(row);
    // From the event loop: the dialog's own loop must not run inside the
    // delivery of this batch.
    QTimer::singleShot(0, this, [this, row] { openListDialog(row); });
}

void Window::openListDialog(int row)
{
    const std::shared_ptr<ListRead> read = m_listReads.value(row);
    if (!read)
        return;
    ListDialog dialog(read->title, read->settings.maxEntries, read->settings.archive, m_archives);
    read->dialog = &dialog;
    dialog.setExpectedCount(read->expected);
    dialog.addEntries(read->entries);
    read->entries.clear();
    if (read->done)
        dialog.readingDone(read->truncated, read->note);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    read->dialog = nullptr;
    m_listReads.remove(row);
    // Nothing more of the list is wanted, whichever way the dialog ended.
    if (auto *worker = workerAt<FormatThread>(QStringLiteral("thread_pool_format") + QString::number(row)))
        worker->stopList();
    if (chosen)
        takeListChoice(row, dialog);
    // The pasted row gives way to the rows of its entries.
    closeRow(row);
}

void Window::takeListChoice(int row, const ListDialog &dialog)
{
    const QList<ListEntry> entries = dialog.chosenEntries();
    if (entries.isEmpty())
        return;
    const ListRule rule = dialog.rule();
    const int listId = ++m_lastListId;
    ListTally &tally = m_listTallies[listId];
    tally.title = dialog.windowTitle();
    tally.rows = entries.size();
    for (const ListEntry &entry : entries) {
        ListEntryJob job;
        // An entry without an address of its own is reached through the list
        // that holds it, at its place there.
        job.list = entry.source.isEmpty() ? url_list.at(row - 1) : entry.source;
        job.index = entry.place > 0 ? entry.place : entry.index;
        job.url = entry.url;
        job.archiveId = entry.archiveId;
        job.folder = dialog.folder();
        job.rule = rule;
        job.listId = listId;
        m_rowsToMake.append({job, entry.title.isEmpty() ? (entry.url.isEmpty() ? job.list : entry.url) : entry.title});
    }
    makeWaitingRows();
}

void Window::makeWaitingRows()
{
    m_rowsScheduled = false;
    QElapsedTimer turn;
    turn.start();
    while (!m_rowsToMake.isEmpty() && turn.elapsed() < kRowMakingMs) {
        const QPair<ListEntryJob, QString> next = m_rowsToMake.takeFirst();
        addWaitingRow(next.first, next.second);
    }
    showCount();
    jobsChanged();
    startQueued();
    if (!m_rowsToMake.isEmpty() && !m_rowsScheduled) {
        m_rowsScheduled = true;
        QTimer::singleShot(kBetweenSlicesMs, this, &Window::makeWaitingRows);
    }
}

int Window::addWaitingRow(const ListEntryJob &job, const QString &title)
{
    const int row = appendRow(job.url.isEmpty() ? job.list : job.url, true);
    m_listRows.insert(row, job);
    titleList.at(row - 1)->setText(title);
    showWaitingLook(row - 1);
    m_downloadQueue.append(row);
    return row;
}

void Window::showWaitingLook(int index)
{
    lable7List.at(index)->setText(QStringLiteral("Waiting..."));
    lable7List.at(index)->show();
    lableaList.at(index)->show();
    lablegifList.at(index)->hide();
    retryList.at(index)->hide();
    // A waiting row can be put away before its turn.
    closeList.at(index)->show();
}

bool Window::endIfHadAlready(int row, const QVariantList &analysis)
{
    const ListEntryJob &job = m_listRows[row];
    if (job.archiveId.isEmpty())
        return false;
    ArchiveIndex *archive = m_archives->at(DownloadArchive::pathFor(job.folder, ListSettings::read().archive));
    // Until the file has been read, the index knows only this run's lines:
    // the entry waits for it rather than be fetched a second time.
    if (!archive->isReady()) {
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(archive, &ArchiveIndex::ready, this, [this, analysis, once] {
            disconnect(*once);
            takeEntryAnalysis(analysis);
        });
        return true;
    }
    ListTally &tally = m_listTallies[job.listId];
    // The same video twice in one list downloads once (unless the row that
    // took it was closed); and what an earlier paste downloaded is not
    // fetched again.
    const int holder = tally.ids.value(job.archiveId, row);
    const QListWidgetItem *held = listWidget->item(holder - 1);
    const bool taken = holder != row && held && !held->isHidden();
    // Asked of the archive in memory: never a file on this thread.
    if (!taken && !archive->contains(job.archiveId)) {
        tally.ids.insert(job.archiveId, row);
        return false;
    }
    const int index = row - 1;
    lable7List.at(index)->setText(tr("Already downloaded"));
    lable7List.at(index)->show();
    lablegifList.at(index)->hide();
    retryList.at(index)->hide();
    closeList.at(index)->show();
    m_finishedRows.insert(row);
    m_activeDownloads.remove(row);
    jobsChanged();
    listRowEnded(row, true);
    startQueued();
    return true;
}
