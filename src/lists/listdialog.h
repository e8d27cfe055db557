#pragma once
#include "app/dragtomove.h"
#include "formats/rulechoice.h"
#include "lists/listentry.h"
#include <QDialog>
#include <QPointer>

class ArchiveIndex;
class Archives;
class EntryModel;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

// The modal dialog of a pasted list: which of its entries to download, by
// one format rule, into one folder. Entries may still arrive while it is
// open. Enter downloads and Escape cancels, wherever the focus is.
class ListDialog : public QDialog, public DragToMove {
    Q_OBJECT
public:
    // The heights a rule may name, highest first.
    static const QList<int> &heightLadder();

    // `archives` tells which entries were downloaded before, for the folder chosen.
    ListDialog(const QString &title, int maxEntries, const QString &archiveSetting, Archives *archives);

    void addEntries(const QList<ListEntry> &entries);
    // The list's own count, when it gives one.
    void setExpectedCount(int count);
    // No more entries come; `truncated` when the list holds more than were read.
    void readingDone(bool truncated, const QString &note);

    bool readingFinished() const { return m_done; }
    QList<ListEntry> chosenEntries() const;
    ListRule rule() const;
    QString folder() const;

    EntryModel *model() const { return m_model; }
    QTreeView *view() const { return m_view; }
    QLineEdit *rangeEdit() const { return m_range; }
    QComboBox *ruleBox() const { return m_rule; }
    QPushButton *downloadButton() const { return m_download; }
    QLabel *countLabel() const { return m_count; }

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A widget of its own holding one line of controls, without margins.
    QHBoxLayout *lineOfControls(QWidget **box);
    QWidget *buildHeader(const QString &title);
    QWidget *buildSelectionRow();
    QWidget *buildRuleRow();
    QWidget *buildSaveRow();
    void browseClick();
    void rangeEdited(const QString &text);
    // Takes the archive of the folder now chosen, and marks what it holds,
    // again once it has been read and whenever it changes.
    void markDownloaded();
    void archiveRead();
    void showCount();

    EntryModel *m_model = nullptr;
    QTreeView *m_view = nullptr;
    QLabel *m_count = nullptr;
    QLineEdit *m_range = nullptr;
    QComboBox *m_rule = nullptr;
    QCheckBox *m_thumbnail = nullptr;
    QCheckBox *m_subtitles = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_download = nullptr;
    QString m_archiveSetting;
    Archives *m_archives = nullptr;
    QPointer<ArchiveIndex> m_archive;
    QMetaObject::Connection m_archiveReady;
    QMetaObject::Connection m_archiveChanged;
    int m_maxEntries = 0;
    int m_expected = -1;
    bool m_done = false;
    bool m_truncated = false;
    QString m_note;
};
