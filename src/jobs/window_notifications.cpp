// Notifications: a download's outcome told to a user whose attention is elsewhere.
#include "app/window.h"
#include "desktop/desktopnotifier.h"
#include <QApplication>
#include <QListWidget>

void Window::announceOutcome(int row, bool completed, const QString &title)
{
    // A list is announced once, as a whole.
    if (isListRow(row)) {
        listRowEnded(row, completed);
        return;
    }
    // One word per outcome: later reports of a completed download repeat it.
    if (completed) {
        if (m_completionAnnounced.contains(row))
            return;
        m_completionAnnounced.insert(row);
    } else {
        m_completionAnnounced.remove(row);
    }
    const QListWidgetItem *item = listWidget->item(row - 1);
    // The user is looking already, at the window or at one of the program's
    // dialogs (the format dialog has no parent), or has put the row away.
    if (QApplication::activeWindow() || !item || item->isHidden())
        return;
    if (completed)
        m_notifier->notify(tr("Download complete"), title, QStringLiteral("transfer.complete"));
    else
        m_notifier->notify(tr("Download failed"), title, QStringLiteral("transfer.error"));
}
