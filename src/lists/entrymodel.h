#pragma once
#include "lists/listentry.h"
#include <QAbstractTableModel>
#include <QVector>
#include <functional>

class EntryRange;

// The entries of a list for the list dialog: index, title and duration, a
// tick each, and whether the entry is in the download archive already.
// Entries come in batches while the list is read; a new entry is ticked
// unless it was downloaded before.
class EntryModel : public QAbstractTableModel {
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
    const ListEntry &entryAt(int row) const { return m_entries.at(row); }
    bool isDownloaded(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void tickedCountChanged(int count);

private:
    void ticksChanged();

    QVector<ListEntry> m_entries;
    QVector<bool> m_ticked;
    Recorded m_recorded;
    int m_tickedCount = 0;
};
