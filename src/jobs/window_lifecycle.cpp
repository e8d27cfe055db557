// Row controls: analysis failure, download start, retry, pause, close, open folder.
#include "app/window.h"
#include "desktop/filemanager.h"
#include "engine/failurereason.h"
#include "workers/downloadoptions.h"
#include "workers/downloadthread.h"
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

namespace {
// Storing and looking up a row's download worker must use the same key, such as "thread_pool3" for
// row 3.
QString downloadKey(int row) { return QStringLiteral("thread_pool") + QString::number(row); }
} // namespace

// Callers must expect null, as for a restored row not yet resumed: carriedOffset then uses the
// kept offset, and pause tries resumeRestored.
Download *Window::downloadAt(int row) const
{
    return workerAt<Download>(downloadKey(row));
}

void Window::exception(QVariantList values)
{
    const int index = values.value(1).toInt() - 1;
    if (index < 0 || index >= lable7List.size())
        return;
    analysisDone(index + 1);
    showFailedLook(index, QStringLiteral("Analysis Failed."));
    showFailureReason(index, values.value(2).toString());
    entryAnalysisFailed(index + 1);
}

// An empty message clears the earlier reason, which is how retry uses it.
void Window::showFailureReason(int index, const QString &engineMessage)
{
    // The status text stays as it is; why, and what to try, is one look away.
    const QString reason = engineMessage.isEmpty() ? QString() : FailureReason::textFor(engineMessage);
    lable7List.at(index)->setToolTip(reason);
    lable7List.at(index)->setAccessibleDescription(reason);
}

// The buttons also carry the row's state: keptJobAt takes a row with a confirmed choice and a
// shown retry button as failed.
void Window::showFailedLook(int index, const QString &status)
{
    lable7List.at(index)->setText(status);
    lable7List.at(index)->show();
    lableaList.at(index)->show();
    buttonList.at(index)->hide();
    startList.at(index)->hide();
    retryList.at(index)->show();
    lablegifList.at(index)->hide();
    closeList.at(index)->show();
}

void Window::download_url(const QVariantList &values, const QString &outmlp, bool retry, int ee)
{
    if (ee < 1 || ee > progressBarList.size())
        return;
    progressBarList.at(ee - 1)->setMaximum(isMergeFlag(values.value(7)) ? 110 : 100);
    if (keptFolderIsGone(ee)) {
        add_to_table({ee, QStringLiteral("exception")});
        return;
    }

    QVariantMap options{{QStringLiteral("url"), values.value(2)}, {QStringLiteral("rowcount"), ee}};
    // An entry that only its list reaches is fetched through the list.
    if (isListRow(ee) && m_listRows[ee].url.isEmpty()) {
        options.insert(QStringLiteral("url"), m_listRows[ee].list);
        options.insert(QStringLiteral("playlist_items"), QString::number(m_listRows[ee].index));
    }
    // A row brought back from the kept jobs carries the offset it was kept with.
    const int offset = retry ? carriedOffset(ee) : 0;
    m_finishedRows.remove(ee);
    auto *worker = new Download(options, values, outmlp, retry, offset);
    storeWorker(downloadKey(ee), worker);
    connect(worker, &Download::thumbnails_signal, this, &Window::image_url, Qt::QueuedConnection);
    connect(worker, &Download::add_update_list_signal, this, &Window::add_to_table, Qt::QueuedConnection);
    connect(worker, &Download::download_finished_signal, this, &Window::downloadFinished, Qt::QueuedConnection);
    // Every running download holds a place of the queue's, a single paste's too.
    m_activeDownloads.insert(ee);
    connect(worker, &QThread::finished, this, [this, ee, worker] { downloadEnded(ee, worker); });
    worker->start();
    jobsChanged();
}

void Window::retry(QPushButton *btn)
{
    const int r = rowOf(btn);
    if (r < 1 || r > retryList.size())
        return;
    btn->hide();
    closeList.at(r - 1)->hide();
    lable7List.at(r - 1)->setText(QStringLiteral("Analyzing..."));
    showFailureReason(r - 1, QString());
    lableaList.at(r - 1)->show();
    lablegifList.at(r - 1)->show();
    // An entry's analysis is the start of its download; a pasted address's
    // leads to its dialog, as the paste did.
    const bool download = afterFormatList.at(r - 1);
    if ((download || isListRow(r)) && !startsNowOrWaits(r))
        return;
    if (download)
        download_url(formatVaules1List.at(r - 1), outmlpList.at(r - 1), true, r);
    else
        startAnalysis(r);
}

void Window::itemclose(QPushButton *btn)
{
    closeRow(rowOf(btn));
}

void Window::closeRow(int row)
{
    QListWidgetItem *item = listWidget->item(row - 1);
    // A row that is already closed must not lower the count twice.
    if (!item || item->isHidden())
        return;
    // A row still waiting for its analysis or its dialog gets neither.
    dropWaiting(row);
    item->setHidden(true);
    --globalTemp;
    showCount();
    m_downloadQueue.removeAll(row);
    // A paused download put away is over: its worker ends, and with it the
    // engine's connection, which would otherwise stay open for the whole run.
    Download *worker = downloadAt(row);
    if (worker && worker->getStart1() == QLatin1String("False"))
        worker->stop();
    // A closed row gives its place up.
    if (m_activeDownloads.remove(row))
        startQueued();
    listRowEnded(row, false);
    jobsChanged();
}

void Window::browse(QPushButton *btn)
{
    const int r = rowOf(btn);
    if (r < 1 || r > browseFileList.size())
        return;
    // The file the row ended as, where a conversion named it.
    const QString finalFile = m_finalFiles.value(r);
    if (!finalFile.isEmpty()) {
        FileManager::showSelected(finalFile);
        return;
    }
    const QString folder = browseFileList.at(r - 1);
    // A folder removed since the download has nothing to show.
    if (!QDir(folder).exists())
        return;
    FileManager::openFolder(folder);
}

// One handler for both buttons: "False" means the worker is held, so the click resumes it, and
// otherwise it pauses. Close is offered only while the row is held.
void Window::pause(QPushButton *btn)
{
    const int r = rowOf(btn);
    Download *worker = downloadAt(r);
    if (!worker) {
        resumeRestored(r);
        return;
    }
    if (r > buttonList.size())
        return;
    if (worker->getStart1() == QLatin1String("False")) {
        worker->setStart1True();
        buttonList.at(r - 1)->show();
        startList.at(r - 1)->hide();
        closeList.at(r - 1)->hide();
    } else {
        worker->setStart1False();
        buttonList.at(r - 1)->hide();
        startList.at(r - 1)->show();
        closeList.at(r - 1)->show();
    }
    // Saved after the buttons have changed, because keptJobAt reads a shown resume button as
    // paused.
    jobsChanged();
}
