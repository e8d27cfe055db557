// Progress: what each download report shows in its row.
#include "app/window.h"
#include "jobs/durationtext.h"
#include "jobs/progressmath.h"
#include "workers/downloadthread.h"
#include "workers/sizetext.h"
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {
QString downloadFailedText() { return QStringLiteral("Download failed, please retry. "); }

std::optional<double> seconds(const QVariant &duration)
{
    bool ok = false;
    const double value = duration.toDouble(&ok);
    if (!duration.isValid() || duration.isNull() || !ok)
        return std::nullopt;
    return value;
}
} // namespace

void Window::showDownloadFailedLook(int index)
{
    for (QLabel *detail : {lable8List.at(index), lable9List.at(index), lable10List.at(index), totalList.at(index),
                           houzhuiList.at(index), etaList.at(index), lable11List.at(index), speedList.at(index)})
        detail->hide();
    showFailedLook(index, downloadFailedText());
}

void Window::add_to_table(QVariantList values)
{
    const int index = values.value(0).toInt() - 1;
    if (index < 0 || index >= afterFormatList.size())
        return;
    afterFormatList[index] = true;

    // The failure form has two fields and the engine's message; a video
    // titled "exception" still has nine.
    if (values.size() <= 3 && values.value(1).toString() == QLatin1String("exception")) {
        // A failure the row already shows is not news.
        const bool fresh = lable7List.at(index)->isHidden() || lable7List.at(index)->text() != downloadFailedText();
        showDownloadFailedLook(index);
        showFailureReason(index, values.value(2).toString());
        if (fresh)
            announceOutcome(index + 1, false, titleList.at(index)->text());
        jobsChanged();
        return;
    }

    QProgressBar *bar = progressBarList.at(index);
    bar->show();
    buttonList.at(index)->show();
    speedList.at(index)->setText(values.value(4).toString());
    etaList.at(index)->setText(durationText(seconds(values.value(8))));
    etaList.at(index)->show();
    totalList.at(index)->setText(values.value(2).toString());
    houzhuiList.at(index)->setText(values.value(7).toString());

    // The current worker's offset, whichever worker sent the report: a retry
    // carries it on and a late report of the old one must agree with it.
    Download *worker = downloadAt(index + 1);
    const BarUpdate update =
        computeBar(values.value(5).toDouble(), worker ? worker->getfffff() : 0, bar->maximum(), bar->value());
    if (update.raiseOffset && worker)
        worker->setfffff();
    bar->setValue(update.value);
    lable11List.at(index)->setText(update.completionText);

    lable7List.at(index)->hide();
    lableaList.at(index)->hide();
    lablegifList.at(index)->hide();
    progressArrived();
    if (update.completed) {
        showCompletedLook(index);
        return;
    }
    titleList.at(index)->setText(values.value(1).toString());
    for (QLabel *detail : {lable8List.at(index), lable9List.at(index), lable10List.at(index), totalList.at(index),
                           houzhuiList.at(index), etaList.at(index), lable11List.at(index), speedList.at(index)})
        detail->show();
}

void Window::showCompletedLook(int index)
{
    // A pause that caught the last progress call would otherwise hold the
    // worker for ever behind a completed row, before the merge ever runs.
    Download *worker = downloadAt(index + 1);
    if (worker && worker->getStart1() == QLatin1String("False"))
        worker->setStart1True();
    lable7List.at(index)->hide();
    lableaList.at(index)->hide();
    lablegifList.at(index)->hide();
    buttonList.at(index)->hide();
    startList.at(index)->hide();
    browseList.at(index)->show();
    speedList.at(index)->hide();
    closeList.at(index)->show();
}

// The attempt returned without error. Whatever its reports showed, the files
// are complete, so the row ends in its completed look, never in between.
void Window::downloadFinished(QVariantList values)
{
    const int index = values.value(0).toInt() - 1;
    if (index < 0 || index >= progressBarList.size())
        return;
    // A worker that a newer attempt has replaced says nothing about the row.
    Download *worker = downloadAt(index + 1);
    if (sender() && sender() != worker)
        return;
    afterFormatList[index] = true;
    QProgressBar *bar = progressBarList.at(index);
    bar->setValue(bar->maximum());
    bar->show();
    lable11List.at(index)->setText(QStringLiteral("Completed: 100%"));
    // A conversion made another file than the one the format table named.
    const QString finalFile = values.value(1).toString();
    if (!finalFile.isEmpty()) {
        m_finalFiles.insert(index + 1, finalFile);
        houzhuiList.at(index)->setText(QFileInfo(finalFile).suffix());
        totalList.at(index)->setText(format_bytes(values.value(2).toDouble()));
    } else {
        m_finalFiles.remove(index + 1); // an earlier attempt's file is not this one's
    }
    etaList.at(index)->setText(durationText(seconds(formatVaules1List.value(index).value(3))));
    etaList.at(index)->show();
    showCompletedLook(index);
    m_finishedRows.insert(index + 1);
    recordInArchive(index + 1);
    jobsChanged();
    // Only now are the files complete: a merge follows the last report.
    announceOutcome(index + 1, true, titleList.at(index)->text());
}
