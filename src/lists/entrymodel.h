#pragma once
#include "lists/listentry.h"
#include <QAbstractItemModel>
#include <QVector>
#include <functional>

class EntryRange;

// The entries of a list for the list dialog: index, title and duration, a
// tick each, and whether the entry is in the download archive already.
// Entries come in batches while the list is read; a new entry is ticked
// unless it was downloaded before. The entries of a list inside the list
// (a channel's tabs) come under a row of their own, titled by that list,
// whose tick stands for all of them.
class EntryModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { IndexColumn, TitleColumn, DurationColumn, StateColumn, ColumnCount };

    explicit EntryModel(QObject *parent = nullptr);

    void append(const QList<ListEntry> &entries);
    // Whether an archive id was downloaded already.
    using Recorded = std::function<bool(const QString &archiveId)>;
    // Marks (and unticks) the entries downloaded already, and the entries
    // that come later.
    void setDownloaded(const Recorded &recorded);

    void tickAll(bool on);
    void tickRange(const EntryRange &range);
    int tickedCount() const;
    QList<ListEntry> tickedEntries() const;
    // Entries by their place among all entries, in list order.
    int entryCount() const { return m_entries.size(); }
    const ListEntry &entryAt(int entry) const { return m_entries.at(entry); }
    bool isDownloaded(int entry) const;
    // The row of an inner list's title, or an invalid index for an entry.
    bool isGroup(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void tickedCountChanged(int count);

private:
    // A row of the top level: an entry of the list itself, or an inner list.
    struct TopRow {
        int entry = -1;
        int group = -1;
    };
    struct Group {
        QString title;
        int topRow = 0;
        int first = 0; // its entries are first .. first + count - 1
        int count = 0;
    };

    // The entry an index stands for; -1 for an inner list's row.
    int entryOf(const QModelIndex &index) const;
    Qt::CheckState groupState(const Group &group) const;
    void appendRun(const QList<ListEntry> &entries, int from, int to);
    void ticksChanged();

    QVector<ListEntry> m_entries;
    QVector<bool> m_ticked;
    Recorded m_recorded;
    QVector<TopRow> m_top;
    QVector<Group> m_groups;
    QVector<int> m_groupOf; // per entry: its inner list, or -1
    int m_tickedCount = 0;
};
