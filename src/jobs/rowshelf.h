#pragma once
#include <QHash>
#include <QStyledItemDelegate>

class QListWidget;
class QListWidgetItem;
class QWidget;

// Puts the panels of rows into the job list, as its item delegate. A list
// widget moves every widget it holds whenever its layout changes (a row
// added, closed, a scroll), so a thousand waiting rows would make every
// click and every new row pay for a thousand moves. A waiting row's panel
// is therefore kept on the shelf, out of the list, until its item is
// painted (it came into view) or its turn comes; its item holds its place
// meanwhile. Once placed, a panel stays.
class RowShelf : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RowShelf(QListWidget *list);
    ~RowShelf() override;

    // Sets `panel` into the list at `item` now, with the row's shadow.
    void place(QListWidgetItem *item, QWidget *panel);
    // Keeps `panel`, which has no parent, for `item` until the item is
    // seen or place() is asked.
    void keep(QListWidgetItem *item, QWidget *panel);
    // Sets the kept panel of `item` into the list, if it has one.
    void place(QListWidgetItem *item);
    bool holds(const QListWidgetItem *item) const { return m_kept.contains(item); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    void placeScrolledTo();
    void placePainted();

    QListWidget *m_list;
    // Kept panels have no parent until placed: outside the window's style
    // sheets, a kept panel is styled by its own sheets alone, and each is
    // its own focus chain (moving a widget out of a chain walks all of it).
    QHash<const QListWidgetItem *, QWidget *> m_kept;
    mutable QList<QListWidgetItem *> m_painted; // kept items painted, to place after the paint
};
