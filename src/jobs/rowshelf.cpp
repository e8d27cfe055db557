#include "jobs/rowshelf.h"
#include "app/shadowunderlay.h"
#include <QListWidget>
#include <QScrollBar>
#include <QTimer>
#include <utility>

RowShelf::RowShelf(QListWidget *list) : QStyledItemDelegate(list), m_list(list)
{
    list->setItemDelegate(this);
    // Scrolling places what comes into view before it is painted.
    connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, &RowShelf::placeScrolledTo);
}

RowShelf::~RowShelf()
{
    qDeleteAll(m_kept);
}

void RowShelf::place(QListWidgetItem *item, QWidget *panel)
{
    m_list->setItemWidget(item, panel);
    // The row's shadow is painted from beneath, as the list's own is: the row
    // repaints with every progress report.
    new ShadowUnderlay(panel, 8);
}

void RowShelf::keep(QListWidgetItem *item, QWidget *panel)
{
    m_kept.insert(item, panel);
}

void RowShelf::place(QListWidgetItem *item)
{
    if (QWidget *panel = m_kept.take(item))
        place(item, panel);
}

// The view paints exactly the items in view, wherever rows added or closed
// moved them. Widgets are not added inside a paint: after it, at once.
void RowShelf::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    QListWidgetItem *item = m_list->item(index.row());
    if (!item || !m_kept.contains(item))
        return;
    if (m_painted.isEmpty())
        QTimer::singleShot(0, this, &RowShelf::placePainted);
    m_painted.append(item);
}

void RowShelf::placePainted()
{
    const QList<QListWidgetItem *> painted = std::exchange(m_painted, {});
    for (QListWidgetItem *item : painted)
        place(item);
}

// From the item at the top of the view down to the first below it: only
// what can be seen is looked at, however long the list.
void RowShelf::placeScrolledTo()
{
    if (m_kept.isEmpty())
        return;
    const QRect view = m_list->viewport()->rect();
    const QModelIndex top = m_list->indexAt(QPoint(view.width() / 2, 0));
    // Nothing at the top while the list's layout is still to come: its
    // paint places what it shows.
    if (!top.isValid())
        return;
    for (int row = top.row(); row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (item->isHidden())
            continue;
        const QRect rect = m_list->visualItemRect(item);
        if (rect.top() > view.bottom())
            break;
        if (rect.intersects(view))
            place(item);
    }
}
