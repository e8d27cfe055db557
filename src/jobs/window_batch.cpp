// Several addresses at once: a row each, in order, a few analyses at a time,
// and their dialogs one after another instead of stacked above each other.
#include "app/window.h"
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace {
// Analyses of a batch that run, or whose dialog waits, at one time. The rest
// of the batch waits in the Analyzing look: threads, memory and connections
// to one site stay bounded however long the list.
constexpr int kAnalysesAtOnce = 3;
// More links than a person would page through: asked about once.
constexpr int kAskAbove = 50;
} // namespace

void Window::addBatch(const QStringList &addresses)
{
    if (addresses.size() > kAskAbove && !confirmBatch(addresses.size()))
        return;
    for (const QString &address : addresses) {
        const int row = addRow(address, false);
        m_batchRows.insert(row);
        m_waitingAnalyses.append(row);
        // A waiting row can be put away before its turn.
        closeList.at(row - 1)->show();
    }
    startWaitingAnalyses();
}

bool Window::confirmBatch(int count)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Quillow Video Downloader"),
                    QStringLiteral("Add %1 links? Each gets a row, and each one's formats are shown in turn.")
                        .arg(count),
                    QMessageBox::Cancel, this);
    QPushButton *add = box.addButton(QStringLiteral("Add %1 links").arg(count), QMessageBox::AcceptRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == add;
}

void Window::startWaitingAnalyses()
{
    while (m_runningAnalyses.size() < kAnalysesAtOnce && !m_waitingAnalyses.isEmpty()) {
        const int row = m_waitingAnalyses.takeFirst();
        m_runningAnalyses.insert(row);
        startAnalysis(row);
    }
}

void Window::analysisDone(int row)
{
    if (m_runningAnalyses.remove(row))
        startWaitingAnalyses();
}

bool Window::deferDialog(const QVariantList &values)
{
    const int row = values.value(2).toInt();
    if (!m_batchRows.contains(row))
        return false;
    // Behind any that already wait, even between one dialog's end and the
    // next one's start: the order is the batch's.
    if (m_batchDialogOpen || !m_waitingDialogs.isEmpty()) {
        m_waitingDialogs.append(values);
        QTimer::singleShot(0, this, &Window::openNextWaitingDialog);
        return true;
    }
    m_batchDialogOpen = true;
    return false;
}

void Window::dropWaiting(int row)
{
    m_waitingAnalyses.removeAll(row);
    // A dialog that waited for a row closed since gives its place to the
    // next analysis instead of opening.
    const auto waited = m_waitingDialogs.size();
    m_waitingDialogs.erase(std::remove_if(m_waitingDialogs.begin(), m_waitingDialogs.end(),
                                          [row](const QVariantList &values) { return values.value(2).toInt() == row; }),
                           m_waitingDialogs.end());
    if (m_waitingDialogs.size() != waited)
        analysisDone(row);
}

void Window::dialogEnded(int row)
{
    if (!m_batchRows.contains(row))
        return;
    m_batchDialogOpen = false;
    // From the event loop, so that each dialog runs from the top rather than
    // inside the one before it.
    QTimer::singleShot(0, this, &Window::openNextWaitingDialog);
}

void Window::openNextWaitingDialog()
{
    if (m_batchDialogOpen || m_waitingDialogs.isEmpty())
        return;
    m_batchDialogOpen = true;
    openFormatDialog(m_waitingDialogs.takeFirst());
}
