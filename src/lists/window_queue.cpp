// The queue of list rows: at most so many downloads at once, each entry
// resolved on its turn and downloaded by its list's rule; the archive of
// what lists gave, and one word when a list is through.
#include "app/window.h"
#include "desktop/desktopnotifier.h"
#include "engine/engineinstance.h"
#include "formats/formatdialog.h"
#include "formats/rulechoice.h"
#include "jobs/archiveindex.h"
#include "jobs/archives.h"
#include "jobs/downloadarchive.h"
#include "jobs/outputtemplate.h"
#include "jobs/rowshelf.h"
#include "lists/listsettings.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <initializer_list>

bool Window::hasRoomForDownload() const
{
    const int parallel = ListSettings::read().parallel;
    return parallel == 0 || m_activeDownloads.size() < parallel;
}

void Window::startQueued()
{
    while (!m_downloadQueue.isEmpty() && hasRoomForDownload()) {
        const int row = m_downloadQueue.takeFirst();
        const QListWidgetItem *item = listWidget->item(row - 1);
        const bool restart = afterFormatList.value(row - 1) && !formatVaules1List.value(row - 1).isEmpty();
        if (!item || item->isHidden() || (!restart && !isListRow(row)))
            continue;
        m_rowShelf->place(listWidget->item(row - 1));
        lable7List.at(row - 1)->setText(QStringLiteral("Analyzing..."));
        lablegifList.at(row - 1)->show();
        if (restart)
            download_url(formatVaules1List.at(row - 1), outmlpList.at(row - 1), true, row);
        else
            startAnalysis(row);
    }
}

// A retry or a resume of a row that gave its place up (it failed, or was
// kept from the last run) starts when there is room, or waits behind the
// rows above it. A row whose download still runs, paused, keeps its place.
bool Window::startsNowOrWaits(int row)
{
    if (m_activeDownloads.contains(row) || hasRoomForDownload())
        return true;
    m_downloadQueue.insert(std::lower_bound(m_downloadQueue.begin(), m_downloadQueue.end(), row), row);
    // As a restart looks until its first report: the bar as it was, no details.
    const int index = row - 1;
    for (QWidget *widget : std::initializer_list<QWidget *>{
             buttonList.at(index), startList.at(index), lable8List.at(index), lable9List.at(index),
             lable10List.at(index), totalList.at(index), houzhuiList.at(index), etaList.at(index),
             lable11List.at(index), speedList.at(index)})
        widget->hide();
    showWaitingLook(index);
    jobsChanged();
    return false;
}

// The entry's turn has come and its information is here: the rule picks
// the format, no dialog asks.
bool Window::takeEntryAnalysis(const QVariantList &values)
{
    const int row = values.value(2).toInt();
    if (!isListRow(row))
        return false;
    const QListWidgetItem *item = listWidget->item(row - 1);
    if (!item || item->isHidden()) {
        m_activeDownloads.remove(row);
        startQueued();
        return true;
    }
    ListEntryJob &job = m_listRows[row];
    const MediaInfo info = values.value(0).value<MediaInfo>();
    const EngineInstance engine = values.value(3).value<EngineInstance>();
    const QVariantList choice = choiceByRule(info, [&engine](const MediaFormat &f) { return engine.resolution(f); },
                                             job.rule, job.folder, values.value(1).toString(), row);
    if (choice.isEmpty()) {
        exception({QStringLiteral("error"), row,
                   job.rule.audio ? QStringLiteral("the video offers no audio-only format")
                                  : QStringLiteral("the video offers no format the rule can take")});
        return true;
    }
    // What the engine's own archive would name it by, now that it is known.
    if (info.id && info.extractor_key)
        job.archiveId = DownloadArchive::idOf(*info.extractor_key, *info.id);
    if (endIfHadAlready(row, values))
        return true;
    browseFileList[row - 1] = job.folder;
    formatVaules1List[row - 1] = choice;
    const QString outmlp = outputTemplate(job.folder, QDateTime::currentDateTime());
    outmlpList[row - 1] = outmlp;
    download_url(choice, outmlp, false, row);
    return true;
}

void Window::entryAnalysisFailed(int row)
{
    if (!isListRow(row))
        return;
    m_activeDownloads.remove(row);
    listRowEnded(row, false);
    startQueued();
}

void Window::downloadEnded(int row, QThread *worker)
{
    // A retry's worker holds the place now; the one it replaced is no news.
    if (thread_pool.value(QStringLiteral("thread_pool") + QString::number(row)) != worker)
        return;
    if (m_activeDownloads.remove(row))
        startQueued();
}

// Should the address be a list, its dialog marks what the archive of the
// folder it opens with holds: that is read while the address is analysed.
void Window::readArchiveAhead()
{
    const QString folder = FormatDialog::globalPath.isEmpty() ? FormatDialog::desktopFolder() : FormatDialog::globalPath;
    m_archives->at(DownloadArchive::pathFor(folder, ListSettings::read().archive));
}

void Window::recordInArchive(int row)
{
    if (!isListRow(row))
        return;
    const ListEntryJob &job = m_listRows[row];
    // Only a whole line: an id without its extractor is no archive line.
    if (job.archiveId.isEmpty() || job.archiveId.startsWith(QLatin1String("? ")))
        return;
    // Known at once; written in the background, and tried again there
    // while another program holds the file.
    m_archives->at(DownloadArchive::pathFor(job.folder, ListSettings::read().archive))->record(job.archiveId);
}

void Window::listRowEnded(int row, bool completed)
{
    if (!isListRow(row))
        return;
    auto tally = m_listTallies.find(m_listRows[row].listId);
    if (tally == m_listTallies.end())
        return;
    // A row's end after its completion (closed, or a late report) takes
    // nothing from it: its file is there.
    if (completed)
        tally->completed.insert(row);
    tally->ended.insert(row);
    if (tally->announced || tally->ended.size() < tally->rows)
        return;
    tally->announced = true;
    // One word for the whole list, and only when the user looks elsewhere.
    if (QApplication::activeWindow())
        return;
    QString text = tr("%1 of %2 downloaded").arg(tally->completed.size()).arg(tally->rows);
    if (!tally->title.isEmpty())
        text.prepend(tally->title + QLatin1Char('\n'));
    if (tally->completed.size() == tally->rows)
        m_notifier->notify(tr("List complete"), text, QStringLiteral("transfer.complete"));
    else
        m_notifier->notify(tr("List finished"), text, QStringLiteral("transfer.error"));
}
