#pragma once
#include "app/dragtomove.h"
#include "app/untitled.h"
#include "jobs/keptjob.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <memory>
#include <optional>

class Archives;
class DesktopNotifier;
class Download;
class FormatDialog;
class FormatThread;
class ListDialog;
class JobStore;
class QLabel;
class RowShelf;
class QProgressBar;
class QPushButton;
class QThread;
class QTimer;
class TitleWidget;

// The main window: owner of every job row, its per-row state and its workers.
// Its slots are spread over files by what they serve: rows (window_rows),
// the dialog's outcome (window_choice), row controls (window_lifecycle),
// progress (window_progress) and thumbnails (window_thumbnails); keyboard
// paste, drops and hand-overs (desktop/window_input), dialogs of several addresses
// (window_batch), notifications (window_notifications), the jobs kept
// between runs (window_keeping), pasted lists (lists/window_lists) and the
// queue of their downloads (lists/window_queue).
class Window : public QWidget, public Ui_Form, public DragToMove {
    Q_OBJECT
public:
    Window();
    ~Window() override;

    static int globalRow;
    static int globalTemp;

    TitleWidget *title = nullptr;
    QMap<QString, QThread *> thread_pool;
    int rowFormat = 0;
    QPointer<FormatDialog> formatDialog;

    // Data of each row, at index row - 1.
    QStringList url_list;
    QList<bool> afterFormatList;
    QList<QVariantList> formatVaules1List; // empty until a choice is confirmed
    QStringList outmlpList;
    QStringList browseFileList;

    // Widgets of each row, at index row - 1.
    QList<QLabel *> imageList;
    QList<QLabel *> titleList;
    QList<QProgressBar *> progressBarList;
    QList<QPushButton *> buttonList;
    QList<QPushButton *> browseList;
    QList<QPushButton *> startList;
    QList<QPushButton *> closeList;
    QList<QPushButton *> retryList;
    QList<QLabel *> lable2List;
    QList<QLabel *> speedList;
    QList<QLabel *> lable11List;
    QList<QLabel *> lable7List;
    QList<QLabel *> lableaList;
    QList<QLabel *> lablegifList;
    QList<QLabel *> lable8List;
    QList<QLabel *> etaList;
    QList<QLabel *> lable9List;
    QList<QLabel *> totalList;
    QList<QLabel *> lable10List;
    QList<QLabel *> houzhuiList;

    void download_url(const QVariantList &values, const QString &outmlp, bool retry, int ee);

    // Pasted with the keyboard or dropped: several addresses, one a line,
    // become a row each; any other text goes by the paste button's rule.
    void takeText(const QString &text);

    // Keeps the unfinished jobs in `file` from now on and brings back the
    // rows kept there, unless another running copy keeps them.
    void keepJobs(const QString &file);
    const JobStore *jobStore() const;
    // The download archives of the lists' folders, read and written off this thread.
    Archives *archives() const { return m_archives; }

public slots:
    void buttonclicked();
    void getVideo(QVariantList values);
    void exception(QVariantList values);
    void formatFinish(QVariantList values);
    void retry(QPushButton *btn);
    void itemclose(QPushButton *btn);
    void browse(QPushButton *btn);
    void pause(QPushButton *btn);
    void add_to_table(QVariantList values);
    void downloadFinished(QVariantList values);
    void image_url(QVariantList values);
    void getImage(QVariantList values);
    // A pasted list's title or a batch of its entries: [row, ListBatch].
    void listBatch(QVariantList values);

    void pasteFromKeyboard();
    // Addresses from the command line or a later start, a row each.
    void takeAddresses(const QStringList &addresses);
    // A later start's hand-over: its addresses, and the window to the front.
    void handOver(const QStringList &addresses);
    void bringToFront();
    // The last write of the kept jobs, as the rows show them now: waits for
    // the disk (for a while at most) and then lets the store go, so that the
    // next start keeps the jobs from here on.
    void keepJobsNow();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Keeps `worker` under `key`; a replaced worker lives on until its thread ends.
    void storeWorker(const QString &key, QThread *worker);
    void retireWorker(QThread *worker);
    template <typename T> T *workerAt(const QString &key) const
    {
        return qobject_cast<T *>(thread_pool.value(key));
    }
    // The row's current download worker, if it has one.
    Download *downloadAt(int row) const;
    void setUpConveniences();
    // The paste button's rule: a row for the whole text, or the message box.
    void takeSingle(const QString &text);
    // A new row for `address`, with its analysis started unless `analyseNow`
    // is false; returns its number.
    int addRow(const QString &address, bool analyseNow = true);
    // The lists' entries and the widgets of a new row; a waiting row's
    // spinner starts hidden, and its panel waits on the row shelf until it
    // is seen. Returns the row's number.
    int appendRow(const QString &address, bool waiting);
    void buildRow(int row, const QString &address, bool waiting = false);
    // Rows whose dialogs come one after another, never stacked.
    void addBatch(const QStringList &addresses);
    bool deferDialog(const QVariantList &values);
    void dialogEnded(int row);
    void openNextWaitingDialog();
    void openFormatDialog(const QVariantList &values);
    // A batch row's analysis has given its result (a dialog opens, or it
    // failed): the next waiting row may start.
    void analysisDone(int row);
    void startWaitingAnalyses();
    // A closed batch row leaves the queues of analyses and dialogs.
    void dropWaiting(int row);
    bool confirmBatch(int count);
    void answerDrag(QDragMoveEvent *event);
    void announceOutcome(int row, bool completed, const QString &title);
    void startAnalysis(int row);
    void showCount();
    // Hides the row's item and lowers the count, once.
    void closeRow(int row);
    // Status text and icon, retry and close; pause, resume and spinner hidden.
    void showFailedLook(int index, const QString &status);
    // The failed row's status text tells why in its tooltip and accessible
    // description; an empty message clears both.
    void showFailureReason(int index, const QString &engineMessage);
    // The download failure look: the failed status with retry, no details.
    void showDownloadFailedLook(int index);
    // Open folder and close; pause, resume, speed and the analysing look hidden.
    void showCompletedLook(int index);
    static int rowOf(QPushButton *btn);
    // Kept jobs: a state change is written at once, progress once a second.
    void jobsChanged();
    void progressArrived();
    void saveJobs();
    std::optional<KeptJob> keptJobAt(int index) const;
    void restoreRow(const KeptJob &job);
    bool resumeRestored(int row);
    bool keptFolderIsGone(int row) const;
    // The offset a new attempt of the row carries on.
    int carriedOffset(int row) const;
    // Restored rows fetch their thumbnails a few at a time, as analyses run.
    void startWaitingThumbnails();

    // Lists: the paste read as a list, its dialog, and the rows it gives.
    struct ListRead;
    struct ListTally {
        QString title;
        int rows = 0;
        QSet<int> ended;     // completed, failed or closed
        QSet<int> completed;
        QHash<QString, int> ids; // archive id -> the row of the list that downloads it
        bool announced = false;
    };
    FormatThread *analysisWorker(int row);
    void openListDialog(int row);
    void takeListChoice(int row, const ListDialog &dialog);
    void makeWaitingRows();
    int addWaitingRow(const ListEntryJob &job, const QString &title);
    void showWaitingLook(int index);
    // Starts waiting rows of lists while there is room for more downloads.
    void startQueued();
    bool hasRoomForDownload() const;
    // True when the row may start its download now; otherwise it is queued
    // and shows the waiting look.
    bool startsNowOrWaits(int row);
    bool takeEntryAnalysis(const QVariantList &values);
    void entryAnalysisFailed(int row);
    void downloadEnded(int row, QThread *worker);
    void listRowEnded(int row, bool completed);
    void readArchiveAhead();
    void recordInArchive(int row);
    // An entry whose id, learned on its turn, is in the archive already or
    // taken by another row of its list: its row ends without a download.
    // True also while the archive is still being read: the entry's
    // `analysis` is taken again once it has been.
    bool endIfHadAlready(int row, const QVariantList &analysis);
    bool isListRow(int row) const { return m_listRows.contains(row); }
    std::optional<KeptJob> keptWaitingJobAt(int index) const;
    void restoreWaitingRow(const KeptJob &job);
    // A kept entry with its list id of this run.
    ListEntryJob restoredEntry(const ListEntryJob &kept);

    QMap<int, std::shared_ptr<ListRead>> m_listReads; // paste rows whose list is being read
    QMap<int, ListEntryJob> m_listRows;                // rows that came from lists
    QList<QPair<ListEntryJob, QString>> m_rowsToMake;  // chosen entries whose rows are still to come
    QList<int> m_downloadQueue;                        // list rows waiting for their turn, in order
    QSet<int> m_activeDownloads;                       // rows whose download (or its start) runs
    QMap<int, ListTally> m_listTallies;                // by list id
    QMap<int, int> m_keptListIds;                      // a kept list id -> this run's
    int m_lastListId = 0;
    bool m_rowsScheduled = false;

    QSet<int> m_batchRows;
    QList<QVariantList> m_waitingDialogs;
    bool m_batchDialogOpen = false;
    QList<int> m_waitingAnalyses;  // batch rows in the Analyzing look, not started yet
    QSet<int> m_runningAnalyses;   // batch rows started, their result not yet taken
    QString m_dragContent;         // what the drag in progress would give
    QSet<int> m_completionAnnounced;
    DesktopNotifier *m_notifier = nullptr;
    RowShelf *m_rowShelf = nullptr; // puts the rows' panels into listWidget
    Archives *m_archives = nullptr;
    std::shared_ptr<JobStore> m_jobStore;
    QTimer *m_progressSave = nullptr;
    QTimer *m_stateSave = nullptr; // the next turn of the event loop
    QSet<int> m_finishedRows;            // rows whose download returned without error
    QMap<int, QString> m_finalFiles;     // rows whose conversion named the file it made
    QMap<int, int> m_restoredOffsets;    // rows brought back from the kept jobs
    QMap<int, QString> m_thumbnailAddresses;
    QList<QPair<int, QString>> m_waitingThumbnails; // restored rows, in row order
    int m_restoredFetches = 0;
    // The device of each kept row's folder, taken once; empty when unknown.
    mutable QMap<int, QString> m_folderDevices;
};
