/*
 * Drives the real window from a test, all in the calling thread. A paste goes through the
 * clipboard and the window's own button, and a polling timer then acts inside the dialog, whose
 * modal run holds up the code that waits for it. The functions that judge a row go by the widgets
 * it shows; rows count from 1 and the window's lists from 0, hence the row - 1.
 */
#include "support/windowdriver.h"
#include "app/window.h"
#include "formats/formatdialog.h"
#include "lists/listdialog.h"
#include "workers/downloadthread.h"
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {
// Pastes `address`; once `ready` is true (asked every 20 ms, from within
// the modal run of the dialog the paste opens), `choose` acts there, once.
// Returns the pasted row, or 0 when nothing was chosen in time (or the
// analysis failed).
int pasteAndChoose(Window &w, const QString &address, const std::function<bool()> &ready,
                   const std::function<void()> &choose, int timeoutMs)
{
    QApplication::clipboard()->setText(address);
    bool chosen = false;
    QTimer chooser;
    chooser.setInterval(20);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        if (!ready())
            return;
        // Stopped before choose() runs, since choosing may run an event loop in which another tick
        // would choose a second time.
        chooser.stop();
        chosen = true;
        choose();
    });
    chooser.start();
    w.buttonclicked();
    // Kept in a local, so the loop below goes on watching this row's label: row 1 is entry 0 of
    // the list.
    const int row = w.rowFormat;
    QDeadlineTimer deadline(timeoutMs);
    // The timer ticks inside qWait. While a dialog runs modally there, qWait does not return, so
    // the deadline limits the wait for the dialog and not the time spent in it.
    while (!chosen && !deadline.hasExpired() && w.lable7List[row - 1]->text() != QLatin1String("Analysis Failed."))
        QTest::qWait(20);
    return chosen ? row : 0;
}
} // namespace

int pasteAndDownload(Window &w, const QString &address, const QString &folder, const DialogChoice &choice,
                     int timeoutMs)
{
    const auto ready = [&] { return w.formatDialog && w.formatDialog->isVisible(); };
    return pasteAndChoose(w, address, ready, [&] {
        FormatDialog *dialog = w.formatDialog.data();
        // A click rather than setChecked, so that whatever listens for clicks runs as it would for
        // a person.
        if (choice.audio)
            dialog->radioAudio->click();
        dialog->lineEdit->setText(folder);
        dialog->checkThumbnail->setChecked(choice.thumbnail);
        dialog->checkSubtitle->setChecked(choice.subtitles);
        if (choice.beforeDownload)
            choice.beforeDownload();
        dialog->pushButton->click();
    }, timeoutMs);
}

ListDialog *visibleListDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A closed dialog can still be among the top-level widgets, hidden, so being there is not
        // enough.
        if (auto *dialog = qobject_cast<ListDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

int pasteList(Window &w, const QString &address, const QString &folder, const std::function<void(ListDialog &)> &choose,
              int timeoutMs)
{
    // The whole list, as a person would wait for it before choosing.
    const auto ready = [] { return visibleListDialog() && visibleListDialog()->readingFinished(); };
    return pasteAndChoose(w, address, ready, [&] {
        ListDialog *dialog = visibleListDialog();
        dialog->findChild<QLineEdit *>(QStringLiteral("folder"))->setText(folder);
        if (choose)
            choose(*dialog);
        // As a person would: Enter, wherever the dialog's focus is.
        if (dialog->isVisible())
            QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Return);
    }, timeoutMs);
}

bool rowCompleted(Window &w, int row)
{
    // isVisibleTo asks only about the widgets up to the list, so the answer holds even when the
    // window itself is not on screen.
    return w.browseList[row - 1]->isVisibleTo(w.listWidget) && !w.retryList[row - 1]->isVisibleTo(w.listWidget);
}

bool rowFailed(Window &w, int row)
{
    // The text is compared whole, with the space at its end.
    return w.lable7List[row - 1]->isVisibleTo(w.listWidget)
           && w.lable7List[row - 1]->text() == QLatin1String("Download failed, please retry. ")
           && w.retryList[row - 1]->isVisibleTo(w.listWidget);
}

Download *currentDownload(Window &w, int row)
{
    // Row 3 is looked up as "thread_pool3". A row without an entry gives null, and so does a
    // worker of another type.
    return qobject_cast<Download *>(w.thread_pool.value(QStringLiteral("thread_pool") + QString::number(row)));
}

qint64 bytesIn(const QString &folder)
{
    qint64 total = 0;
    // Subfolders are not entered. Hidden files count as well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

QPixmap shownPixmap(const QLabel *label)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return label->pixmap();
#else
    // Without this argument Qt 5 returns a pointer, not a picture.
    return label->pixmap(Qt::ReturnByValue);
#endif
}

MessageBoxAnswerer::MessageBoxAnswerer(bool accept)
{
    m_timer.setInterval(20);
    QObject::connect(&m_timer, &QTimer::timeout, [this, accept] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        asked.append(box->text());
        for (QAbstractButton *button : box->buttons()) {
            // With `accept` true this finds the first button in AcceptRole, with false the first
            // in any other role. A standard Yes button has YesRole, so it counts as another one.
            if ((box->buttonRole(button) == QMessageBox::AcceptRole) == accept) {
                button->click();
                // The click may end the box and its buttons, so the rest are not looked at.
                return;
            }
        }
    });
    m_timer.start();
}

void waitForWorkers(Window &w)
{
    for (QThread *worker : w.thread_pool)
        worker->wait(30000);
}

QList<FormatDialog *> visibleFormatDialogs()
{
    QList<FormatDialog *> open;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<FormatDialog *>(top); dialog && dialog->isVisible())
            open.append(dialog);
    }
    return open;
}

void countRowsFromOne()
{
    Window::globalRow = 0;
    Window::globalTemp = 0;
}
