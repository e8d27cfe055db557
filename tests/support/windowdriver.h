#pragma once
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

class Download;
class FormatDialog;
class ListDialog;
class QLabel;
class Window;

// What the driven format dialog is told before Download is pressed.
struct DialogChoice {
    bool audio = false;
    bool thumbnail = false;
    bool subtitles = false;
    std::function<void()> beforeDownload; // runs inside the dialog, right before Download
};

// Pastes `address`, lets the real analysis open the real dialog, makes the
// choice into `folder` and presses Download. Returns the row, or 0 when no
// dialog came within `timeoutMs` (or the analysis failed).
int pasteAndDownload(Window &w, const QString &address, const QString &folder, const DialogChoice &choice,
                     int timeoutMs);

// Pastes a list's address, lets the real list dialog open, puts `folder`
// in it, lets `choose` set what it will (inside the dialog's own loop) and
// presses Enter, unless `choose` ended the dialog itself. Returns the pasted row, or 0 when no dialog came in time.
int pasteList(Window &w, const QString &address, const QString &folder, const std::function<void(ListDialog &)> &choose,
              int timeoutMs);
// The list dialog now shown, if there is one.
ListDialog *visibleListDialog();

// The row shows its completed look: open folder, no retry.
bool rowCompleted(Window &w, int row);
// The row shows the download failure look with its retry control.
bool rowFailed(Window &w, int row);

// The row's current download worker.
Download *currentDownload(Window &w, int row);

// Bytes of every file in a folder: a download's progress on disk.
qint64 bytesIn(const QString &folder);

// The picture a label shows, or a null pixmap.
QPixmap shownPixmap(const QLabel *label);

// Answers every message box that comes up while it lives, from within the
// box's own modal run: with its accepting button, or with another one when
// `accept` is false. `asked` keeps what each box said, in turn.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(bool accept);
    QStringList asked;

private:
    QTimer m_timer;
};

// The format dialogs now shown, each a top-level window of its own.
QList<FormatDialog *> visibleFormatDialogs();

// Lets every worker of the window end before the window goes.
void waitForWorkers(Window &w);

// Row numbers are window-wide counters that run on across the windows of one
// process: each test's new window counts from row 1 again after this.
void countRowsFromOne();
