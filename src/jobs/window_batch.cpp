// Several addresses at once: a row each, in order, and their dialogs one
// after another instead of stacked above each other.
#include "app/window.h"
#include <QTimer>

void Window::addBatch(const QStringList &addresses)
{
    for (const QString &address : addresses)
        m_batchRows.insert(addRow(address));
}

bool Window::deferDialog(const QVariantList &values)
{
    const int row = values.value(2).toInt();
    if (!m_batchRows.contains(row))
        return false;
    if (m_batchDialogOpen) {
        m_waitingDialogs.append(values);
        return true;
    }
    m_batchDialogOpen = true;
    return false;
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
    getVideo(m_waitingDialogs.takeFirst());
}
