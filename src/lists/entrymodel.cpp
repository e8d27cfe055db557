#include "lists/entrymodel.h"
#include "jobs/durationtext.h"
#include "jobs/entryrange.h"
#include <algorithm>

EntryModel::EntryModel(QObject *parent) : QAbstractTableModel(parent) {}

void EntryModel::append(const QList<ListEntry> &entries)
{
    if (entries.isEmpty())
        return;
    const int first = m_entries.size();
    beginInsertRows(QModelIndex(), first, first + entries.size() - 1);
    for (const ListEntry &entry : entries) {
        m_entries.append(entry);
        m_ticked.append(true);
        if (isDownloaded(m_entries.size() - 1))
            m_ticked.last() = false;
        m_tickedCount += m_ticked.last() ? 1 : 0;
    }
    endInsertRows();
    emit tickedCountChanged(m_tickedCount);
}

void EntryModel::setDownloaded(const Recorded &recorded)
{
    m_recorded = recorded;
    for (int row = 0; row < m_entries.size(); ++row) {
        if (isDownloaded(row))
            m_ticked[row] = false;
    }
    ticksChanged();
}

bool EntryModel::isDownloaded(int row) const
{
    const QString &id = m_entries.at(row).archiveId;
    return !id.isEmpty() && m_recorded && m_recorded(id);
}

void EntryModel::tickAll(bool on)
{
    m_ticked.fill(on);
    ticksChanged();
}

void EntryModel::tickRange(const EntryRange &range)
{
    for (int row = 0; row < m_entries.size(); ++row)
        m_ticked[row] = range.contains(m_entries.at(row).index);
    ticksChanged();
}

void EntryModel::ticksChanged()
{
    m_tickedCount = int(std::count(m_ticked.cbegin(), m_ticked.cend(), true));
    if (!m_entries.isEmpty())
        emit dataChanged(index(0, 0), index(m_entries.size() - 1, ColumnCount - 1), {Qt::CheckStateRole});
    emit tickedCountChanged(m_tickedCount);
}

int EntryModel::tickedCount() const { return m_tickedCount; }

QList<ListEntry> EntryModel::tickedEntries() const
{
    QList<ListEntry> ticked;
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_ticked.at(row))
            ticked.append(m_entries.at(row));
    }
    return ticked;
}

int EntryModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_entries.size(); }

int EntryModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant EntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return QVariant();
    const ListEntry &entry = m_entries.at(index.row());
    if (role == Qt::CheckStateRole && index.column() == IndexColumn)
        return m_ticked.at(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case IndexColumn:
        return entry.index;
    case TitleColumn:
        return entry.title.isEmpty() ? entry.url : entry.title;
    case DurationColumn:
        return entry.duration ? durationText(entry.duration) : QString();
    case StateColumn:
        return isDownloaded(index.row()) ? tr("Downloaded") : QString();
    default:
        return QVariant();
    }
}

bool EntryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != IndexColumn)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    if (m_ticked.at(index.row()) == on)
        return true;
    m_ticked[index.row()] = on;
    m_tickedCount += on ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit tickedCountChanged(m_tickedCount);
    return true;
}

Qt::ItemFlags EntryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == IndexColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant EntryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case IndexColumn:
        return tr("#");
    case TitleColumn:
        return tr("Title");
    case DurationColumn:
        return tr("Duration");
    case StateColumn:
        return QString();
    default:
        return QVariant();
    }
}
