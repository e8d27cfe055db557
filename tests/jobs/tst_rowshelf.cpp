// The job list's shelf of row panels: a kept panel goes into the list when
// its item is seen, however it came into view, or when its turn comes, and
// never before.
#include "jobs/rowshelf.h"
#include <QListWidget>
#include <QScrollBar>
#include <QtTest>

// How the row of a case comes to be seen.
enum class Move { None, ScrollTo, CloseAbove, Turn };
Q_DECLARE_METATYPE(Move)

namespace {
constexpr int kRows = 300;
const QSize kRowSize(828, 135); // a job row's item

struct ShelfFixture {
    QListWidget list;
    RowShelf *shelf = new RowShelf(&list);
    QList<QWidget *> panels;

    ShelfFixture()
    {
        list.resize(1100, 580);
        for (int row = 0; row < kRows; ++row) {
            auto *item = new QListWidgetItem;
            item->setSizeHint(kRowSize);
            list.addItem(item);
            auto *panel = new QWidget;
            panels.append(panel);
            shelf->keep(item, panel);
        }
        list.show();
    }
    bool placed(int row) const { return list.itemWidget(list.item(row)) == panels.at(row); }
};
} // namespace

class TestRowShelf : public QObject {
    Q_OBJECT
private slots:
    void keptPanelsComeWhenSeen_data()
    {
        QTest::addColumn<Move>("move");
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("placed");
        QTest::addColumn<QList<int>>("kept");
        QTest::newRow("the rows in view when the list is shown")
            << Move::None << 0 << QList<int>{0, 1, 2, 3} << QList<int>{5, 150, kRows - 1};
        QTest::newRow("a row scrolled to, before any paint")
            << Move::ScrollTo << 200 << QList<int>{0, 200} << QList<int>{100, 199 - 4, kRows - 1};
        QTest::newRow("rows moved into view by closing those above")
            << Move::CloseAbove << 10 << QList<int>{10, 11, 12, 13} << QList<int>{20, kRows - 1};
        QTest::newRow("a row whose turn came, out of view")
            << Move::Turn << 250 << QList<int>{0, 250} << QList<int>{249, 251};
    }
    void keptPanelsComeWhenSeen()
    {
        QFETCH(Move, move);
        QFETCH(int, target);
        QFETCH(QList<int>, placed);
        QFETCH(QList<int>, kept);
        ShelfFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QTRY_VERIFY(f.placed(0));
        switch (move) {
        case Move::None:
            break;
        case Move::ScrollTo:
            f.list.scrollToItem(f.list.item(target), QAbstractItemView::PositionAtTop);
            // Placed by the scroll itself: never painted as a blank row.
            QVERIFY(f.placed(target));
            break;
        case Move::CloseAbove:
            for (int row = 0; row < target; ++row)
                f.list.item(row)->setHidden(true);
            break;
        case Move::Turn:
            f.shelf->place(f.list.item(target));
            QVERIFY(f.placed(target));
            break;
        }
        for (int row : placed)
            QTRY_VERIFY2(f.placed(row), qPrintable(QString::number(row)));
        QTest::qWait(50); // a paint or two more: still nothing below
        for (int row : kept) {
            QVERIFY2(!f.placed(row), qPrintable(QString::number(row)));
            QVERIFY(f.shelf->holds(f.list.item(row)));
        }
        // A placed panel sits where its item is, shown.
        QWidget *panel = f.panels.at(placed.last());
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), f.list.visualItemRect(f.list.item(placed.last())));
    }

    // A thousand kept rows: the list holds only the widgets of what was seen.
    void aLongListHoldsOnlyWhatWasSeen()
    {
        ShelfFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.list));
        QScrollBar *bar = f.list.verticalScrollBar();
        for (int step = 0; step < 5; ++step) {
            bar->setValue(bar->value() + bar->pageStep());
            QTest::qWait(5);
        }
        int held = 0;
        for (int row = 0; row < kRows; ++row)
            held += f.placed(row) ? 1 : 0;
        QVERIFY2(held > 0 && held <= 6 * 5, qPrintable(QString::number(held)));
        QVERIFY(f.shelf->holds(f.list.item(kRows - 1)));
    }
};

QTEST_MAIN(TestRowShelf)
#include "tst_rowshelf.moc"
