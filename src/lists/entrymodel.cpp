/*
 * Keeps the entries in one flat array, with a tick and an inner list number beside each, and shows
 * them as a tree of at most two levels. Each top-level row points either to an entry or to an
 * inner list, and an inner list covers one unbroken stretch of the flat array. append() cuts a
 * batch into runs that share a group and adds them at the end. A single tick goes through
 * setData(), which moves the cached count by one; bulk changes end in ticksChanged(), which counts
 * again and tells the views. Whether an entry was downloaded is not stored but asked of the
 * callback each time.
 */
#include "lists/entrymodel.h"
#include "jobs/durationtext.h"
#include "jobs/entryrange.h"
#include <algorithm>

namespace {
// Internal ids: 0 for the top level, an inner list's number + 1 for its entries.
constexpr quintptr kTop = 0;
} // namespace

EntryModel::EntryModel(QObject *parent) : QAbstractItemModel(parent) {}

void EntryModel::append(const QList<ListEntry> &entries)
{
    if (entries.isEmpty())
        return;
    // Runs of entries that share a parent row go in with one insertion each.
    int from = 0;
    // The loop goes one past the last entry to close the final run. Groups A, A, B give the run 0
    // to 2 at i = 2 and the run 2 to 3 at i = 3. The size is tested first, so at(i) is never read
    // past the end.
    for (int i = 1; i <= entries.size(); ++i) {
        if (i == entries.size() || entries.at(i).group != entries.at(from).group) {
            appendRun(entries, from, i);
            from = i;
        }
    }
    // The runs change the count silently, so listeners hear of it once per batch.
    emit tickedCountChanged(m_tickedCount);
}

// Adds the entries from "from" up to but not including "to", which must all have the same group
// and be at least one.
void EntryModel::appendRun(const QList<ListEntry> &entries, int from, int to)
{
    const QString &title = entries.at(from).group;
    const int first = m_entries.size();
    const int count = to - from;
    // Must run between beginInsertRows() and endInsertRows(). The entry is appended before its
    // tick, because isDownloaded() looks it up by its number.
    const auto take = [&](int group) {
        for (int i = from; i < to; ++i) {
            m_entries.append(entries.at(i));
            m_ticked.append(!isDownloaded(m_entries.size() - 1));
            m_groupOf.append(group);
            m_tickedCount += m_ticked.last() ? 1 : 0;
        }
    };
    if (title.isEmpty()) {
        // Qt wants the last row inclusive: two entries after three rows are rows 3 to 4.
        beginInsertRows(QModelIndex(), m_top.size(), m_top.size() + count - 1);
        for (int i = 0; i < count; ++i)
            m_top.append({first + i, -1});
        take(-1);
        endInsertRows();
        return;
    }
    // The inner list goes on when the entries before were its own too.
    const bool goesOn = !m_groupOf.isEmpty() && m_groupOf.last() >= 0 && m_groups.at(m_groupOf.last()).title == title;
    // A title that returns after other entries gets a new row, since a group can only describe one
    // unbroken stretch.
    if (!goesOn) {
        // The title row goes in alone, with no entries yet: the insertion of its entries below
        // needs a parent row that already exists.
        beginInsertRows(QModelIndex(), m_top.size(), m_top.size());
        // The size of m_top is read before the row is appended, so it is the number of the new
        // row.
        m_groups.append({title, int(m_top.size()), first, 0});
        m_top.append({-1, int(m_groups.size()) - 1});
        endInsertRows();
    }
    // Right in both cases: a continued list is the last group too, because every group gets
    // entries as soon as it is made.
    const int group = m_groups.size() - 1;
    Group &g = m_groups[group];
    beginInsertRows(index(g.topRow, 0), g.count, g.count + count - 1);
    take(group);
    m_groups[group].count += count;
    endInsertRows();
}

// Only takes ticks away. An entry the new callback does not know keeps the tick it had.
void EntryModel::setDownloaded(const Recorded &recorded)
{
    m_recorded = recorded;
    for (int entry = 0; entry < m_entries.size(); ++entry) {
        if (isDownloaded(entry))
            m_ticked[entry] = false;
    }
    ticksChanged();
}

// False for an entry without an archive id, and for every entry until a callback is set.
bool EntryModel::isDownloaded(int entry) const
{
    const QString &id = m_entries.at(entry).archiveId;
    return !id.isEmpty() && m_recorded && m_recorded(id);
}

// Ticks or unticks everything, entries downloaded before included.
void EntryModel::tickAll(bool on)
{
    m_ticked.fill(on);
    ticksChanged();
}

// Replaces all ticks: an entry outside the range loses its own. The range is matched against the
// entry's index in its list, not its place in the array.
void EntryModel::tickRange(const EntryRange &range)
{
    for (int entry = 0; entry < m_entries.size(); ++entry)
        m_ticked[entry] = range.contains(m_entries.at(entry).index);
    ticksChanged();
}

void EntryModel::ticksChanged()
{
    m_tickedCount = int(std::count(m_ticked.cbegin(), m_ticked.cend(), true));
    // With no rows there is no valid last index to report.
    if (!m_top.isEmpty())
        emit dataChanged(index(0, 0), index(m_top.size() - 1, ColumnCount - 1), {Qt::CheckStateRole});
    // One dataChanged signal can only cover rows under the same parent, so every inner list needs
    // its own.
    for (const Group &g : std::as_const(m_groups)) {
        if (g.count > 0)
            emit dataChanged(index(0, 0, index(g.topRow, 0)), index(g.count - 1, ColumnCount - 1, index(g.topRow, 0)),
                             {Qt::CheckStateRole});
    }
    emit tickedCountChanged(m_tickedCount);
}

int EntryModel::tickedCount() const { return m_tickedCount; }

QList<ListEntry> EntryModel::tickedEntries() const
{
    QList<ListEntry> ticked;
    for (int entry = 0; entry < m_entries.size(); ++entry) {
        if (m_ticked.at(entry))
            ticked.append(m_entries.at(entry));
    }
    return ticked;
}

int EntryModel::entryOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return -1;
    if (index.internalId() == kTop)
        return m_top.at(index.row()).entry;
    // The id is the group's number plus one. Id 3 with row 4 means group 2, and if that group
    // starts at entry 10, the result is 14.
    return m_groups.at(int(index.internalId() - 1)).first + index.row();
}

bool EntryModel::isGroup(const QModelIndex &index) const
{
    return index.isValid() && index.internalId() == kTop && m_top.at(index.row()).group >= 0;
}

// Works the state out from the entries' ticks: none gives unchecked, 5 of 5 checked, 2 of 5
// partial.
Qt::CheckState EntryModel::groupState(const Group &group) const
{
    const auto begin = m_ticked.cbegin() + group.first;
    const int ticked = int(std::count(begin, begin + group.count, true));
    return ticked == 0 ? Qt::Unchecked : ticked == group.count ? Qt::Checked : Qt::PartiallyChecked;
}

QModelIndex EntryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column < 0 || column >= ColumnCount || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < m_top.size() ? createIndex(row, column, kTop) : QModelIndex();
    // Entries have no children.
    if (!isGroup(parent))
        return QModelIndex();
    const int group = m_top.at(parent.row()).group;
    // The plus one keeps group 0 apart from the top level's id.
    return row < m_groups.at(group).count ? createIndex(row, column, quintptr(group + 1)) : QModelIndex();
}

QModelIndex EntryModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == kTop)
        return QModelIndex();
    return createIndex(m_groups.at(int(child.internalId() - 1)).topRow, 0, kTop);
}

int EntryModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_top.size();
    // By Qt's convention only the first column has children; parent() returns column 0 to match.
    if (parent.column() != 0 || !isGroup(parent))
        return 0;
    return m_groups.at(m_top.at(parent.row()).group).count;
}

int EntryModel::columnCount(const QModelIndex &) const { return ColumnCount; }

QVariant EntryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (isGroup(index)) {
        const Group &g = m_groups.at(m_top.at(index.row()).group);
        // The title is given for the first column alone, which the dialog spans over the row.
        if (index.column() != IndexColumn)
            return QVariant();
        if (role == Qt::CheckStateRole)
            return groupState(g);
        return role == Qt::DisplayRole || role == Qt::ToolTipRole ? QVariant(g.title) : QVariant();
    }
    const int entryNumber = entryOf(index);
    const ListEntry &entry = m_entries.at(entryNumber);
    if (role == Qt::CheckStateRole && index.column() == IndexColumn)
        return m_ticked.at(entryNumber) ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return QVariant();
    switch (index.column()) {
    case IndexColumn:
        return entry.index;
    case TitleColumn:
        // An entry without a title is shown by its address.
        return entry.title.isEmpty() ? entry.url : entry.title;
    case DurationColumn:
        // A duration of zero leaves the cell empty.
        return entry.duration ? durationText(entry.duration) : QString();
    case StateColumn:
        return isDownloaded(entryNumber) ? tr("Downloaded") : QString();
    default:
        return QVariant();
    }
}

bool EntryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != IndexColumn)
        return false;
    // A partial tick given to an inner list ticks all of it, as a click does.
    const bool on = value.toInt() != Qt::Unchecked;
    if (isGroup(index)) {
        const Group &g = m_groups.at(m_top.at(index.row()).group);
        // One tick on the title sets the group's whole stretch, from first to first + count - 1.
        std::fill(m_ticked.begin() + g.first, m_ticked.begin() + g.first + g.count, on);
        ticksChanged();
        return true;
    }
    const int entry = entryOf(index);
    // Leaving early when nothing changes also keeps the count right, as the step of one below
    // assumes that the tick really flips.
    if (m_ticked.at(entry) == on)
        return true;
    m_ticked[entry] = on;
    m_tickedCount += on ? 1 : -1;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    if (m_groupOf.at(entry) >= 0) {
        // The title's tick is worked out from its entries, so its row has to be redrawn as well.
        const QModelIndex title = this->index(m_groups.at(m_groupOf.at(entry)).topRow, IndexColumn);
        emit dataChanged(title, title, {Qt::CheckStateRole});
    }
    emit tickedCountChanged(m_tickedCount);
    return true;
}

// Adds a check box to the first column, for titles and entries alike.
Qt::ItemFlags EntryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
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
