// The list dialog's entries: ticks as entries arrive, the archive's marks,
// ranges and the chosen entries in list order.
#include "jobs/archiveids.h"
#include "jobs/entryrange.h"
#include "lists/entrymodel.h"
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Builds the entries numbered first to last, both ends included: entries(3, 5) gives three, with
// the ids "generic entry-3" to "generic entry-5". An empty prefix still leaves the number as the
// id, so a test that wants no id at all has to clear it.
QList<ListEntry> entries(int first, int last, const QString &idPrefix = QStringLiteral("generic entry-"))
{
    QList<ListEntry> list;
    for (int i = first; i <= last; ++i) {
        ListEntry entry;
        entry.index = i;
        entry.title = QStringLiteral("Entry %1").arg(i);
        entry.archiveId = idPrefix + QString::number(i);
        list.append(entry);
    }
    return list;
}

// What an archive of these lines holds, as the dialog asks it.
EntryModel::Recorded inArchive(const QSet<QString> &lines)
{
    ArchiveIds ids;
    for (const QString &line : lines)
        ids.insert(line);
    // The set is captured by value, so the returned function still has its ids after this function
    // has returned.
    return [ids](const QString &id) { return ids.contains(id); };
}

// Keeps the order in which the model hands its entries out and does not sort, so a comparison with
// this list checks the order as well as the ticks.
QList<int> tickedIndices(const EntryModel &model)
{
    QList<int> indices;
    for (const ListEntry &entry : model.tickedEntries())
        indices.append(entry.index);
    return indices;
}
} // namespace

class TestEntryModel : public QObject {
    Q_OBJECT
private slots:
    // Each row is played on the same five entries, of which the fourth carries the id "? 4".
    void ticks_data()
    {
        QTest::addColumn<QSet<QString>>("downloaded");
        QTest::addColumn<QString>("range"); // empty: none typed
        QTest::addColumn<QList<int>>("ticked");

        QTest::newRow("every entry ticked at first") << QSet<QString>() << QString() << QList<int>{1, 2, 3, 4, 5};
        QTest::newRow("downloaded entries start unticked")
            << QSet<QString>{QStringLiteral("generic entry-2"), QStringLiteral("generic entry-5")} << QString()
            << QList<int>{1, 3, 4};
        // The open end of "5-" reaches the last entry. Entries 1 and 4 arrived ticked and lose
        // their ticks, so a range replaces the ticks and does not add to them.
        QTest::newRow("a range ticks exactly its entries") << QSet<QString>() << QStringLiteral("2-3, 5-")
                                                           << QList<int>{2, 3, 5};
        // The archive's line names an extractor while the entry has "?" in that place, so only the
        // "4" after the space can match.
        QTest::newRow("an entry without its extractor is known by its id")
            << QSet<QString>{QStringLiteral("generic 4")} << QString() << QList<int>{1, 2, 3, 5};
        // Entry 2 starts unticked because of the archive, and the range ticks it all the same; 3
        // to 5 lose their ticks.
        QTest::newRow("a range may tick a downloaded entry again")
            << QSet<QString>{QStringLiteral("generic entry-2")} << QStringLiteral("1-2") << QList<int>{1, 2};
    }
    void ticks()
    {
        QFETCH(QSet<QString>, downloaded);
        QFETCH(QString, range);
        QFETCH(QList<int>, ticked);
        EntryModel model;
        // Set before the first batch, so that the entries are checked against the archive as they
        // arrive.
        model.setDownloaded(inArchive(downloaded));
        // In two batches, as the engine hands them over.
        model.append(entries(1, 2));
        // The batch starts at 3, so position 1 in it is entry 4.
        QList<ListEntry> later = entries(3, 5);
        later[1].archiveId = QStringLiteral("? 4"); // as a feed's entry comes
        model.append(later);
        // The parsed range is dereferenced unchecked, so a row may only hold a range that parses.
        // It is applied after both batches, when entry 5 is there for "5-" to reach.
        if (!range.isEmpty())
            model.tickRange(*EntryRange::parse(range));
        QCOMPARE(tickedIndices(model), ticked);
        // The count is asked for apart from the list, so that a count out of step with the ticks
        // shows.
        QCOMPARE(model.tickedCount(), int(ticked.size()));
    }

    void marksComeAlsoAfterTheEntries()
    {
        // The other order than in ticks(): the three entries are in the model before the archive
        // is known, and setting it has to untick entry 3. Positions count from 0, so entry 3 is at
        // position 2.
        EntryModel model;
        model.append(entries(1, 3));
        model.setDownloaded(inArchive({QStringLiteral("generic entry-3")}));
        QVERIFY(model.isDownloaded(2));
        QCOMPARE(model.data(model.index(2, EntryModel::StateColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("Downloaded"));
        QCOMPARE(tickedIndices(model), (QList<int>{1, 2}));
    }

    void anEntryWithoutIdIsNeverMarked()
    {
        EntryModel model;
        model.setDownloaded(inArchive({QString()}));
        // With an empty prefix entry 1 has the id "1". The second entry's id is cleared below, so
        // the archive's empty line meets both an id it lacks and no id, and both entries stay
        // ticked.
        model.append(entries(1, 2, QString()).mid(0, 1));
        QList<ListEntry> bare = entries(2, 2);
        bare[0].archiveId.clear();
        model.append(bare);
        QVERIFY(!model.isDownloaded(1));
        QCOMPARE(model.tickedCount(), 2);
    }

    void aTickByHandCountsOnce()
    {
        EntryModel model;
        model.append(entries(1, 3));
        // Made after the entries are in, so that only changes from the ticks below are counted.
        QSignalSpy counts(&model, &EntryModel::tickedCountChanged);
        const QModelIndex first = model.index(0, EntryModel::IndexColumn);
        QVERIFY(model.flags(first) & Qt::ItemIsUserCheckable);
        QVERIFY(model.setData(first, Qt::Unchecked, Qt::CheckStateRole));
        // Unticking an unticked entry is accepted, but the count stays at 2 and no second signal
        // is sent.
        QVERIFY(model.setData(first, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.tickedCount(), 2);
        QCOMPARE(int(counts.count()), 1);
        model.tickAll(false);
        QCOMPARE(model.tickedCount(), 0);
        model.tickAll(true);
        QCOMPARE(tickedIndices(model), (QList<int>{1, 2, 3}));
    }

    // A channel's tabs: each inner list's entries under a row of its title,
    // in list order, also when a batch ends in the middle of one.
    void innerListsComeUnderTheirTitles()
    {
        EntryModel model;
        // Checks the model's rows, parents and signals at each change and reports a breach as a
        // test failure. It has to exist before the first append to watch the rows go in.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<ListEntry> first = entries(1, 3);
        first[0].group = first[1].group = QStringLiteral("Videos");
        first[2].group = QStringLiteral("Shorts");
        QList<ListEntry> second = entries(4, 5);
        // Entries 1 and 2 are in Videos, 3 and 4 in Shorts, and 5 has no group. The batches part
        // between 3 and 4, so the second one has to add to the Shorts row already there.
        second[0].group = QStringLiteral("Shorts");
        model.append(first);
        model.append(second);
        // Two title rows and entry 5, which stands at the top level by itself.
        QCOMPARE(model.rowCount(), 3);
        const QModelIndex videos = model.index(0, EntryModel::IndexColumn);
        const QModelIndex shorts = model.index(1, EntryModel::IndexColumn);
        QVERIFY(model.isGroup(videos));
        QVERIFY(model.isGroup(shorts));
        QVERIFY(!model.isGroup(model.index(2, 0)));
        QCOMPARE(model.data(videos, Qt::DisplayRole).toString(), QStringLiteral("Videos"));
        QCOMPARE(model.rowCount(videos), 2);
        QCOMPARE(model.rowCount(shorts), 2);
        QCOMPARE(model.data(model.index(1, EntryModel::IndexColumn, shorts), Qt::DisplayRole).toInt(), 4);
        QCOMPARE(model.parent(model.index(1, 0, shorts)), shorts);
        QCOMPARE(model.data(model.index(2, EntryModel::IndexColumn), Qt::DisplayRole).toInt(), 5);
        // Title rows are not entries: five here, though the top level has three rows.
        QCOMPARE(model.entryCount(), 5);
        QCOMPARE(tickedIndices(model), (QList<int>{1, 2, 3, 4, 5}));
        // A range goes by the entries' numbers, across the inner lists.
        model.tickRange(*EntryRange::parse(QStringLiteral("2-3")));
        QCOMPARE(tickedIndices(model), (QList<int>{2, 3}));
        // Of Videos, entry 1 is now unticked and entry 2 ticked, so its title row shows a partial
        // tick.
        QCOMPARE(model.data(videos, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    }

    void anInnerListsTickIsAllOfIt()
    {
        EntryModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<ListEntry> list = entries(1, 3);
        for (ListEntry &entry : list)
            entry.group = QStringLiteral("Live");
        model.append(list);
        const QModelIndex live = model.index(0, EntryModel::IndexColumn);
        QVERIFY(model.flags(live) & Qt::ItemIsUserCheckable);
        // Unticking the title row unticks all three entries under it. Ticking entry 2 alone then
        // makes the row partial, and ticking the row from that state fills in entries 1 and 3.
        QVERIFY(model.setData(live, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(model.tickedCount(), 0);
        QVERIFY(model.setData(model.index(1, EntryModel::IndexColumn, live), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(model.data(live, Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        QVERIFY(model.setData(live, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(tickedIndices(model), (QList<int>{1, 2, 3}));
    }

    void titleFallsBackToTheAddress()
    {
        EntryModel model;
        // The title is left empty, so the title column has only the address to show.
        ListEntry entry;
        entry.index = 1;
        entry.url = QStringLiteral("http://127.0.0.1:9/entry/1.html");
        entry.duration = 3723;
        model.append({entry});
        QCOMPARE(model.data(model.index(0, EntryModel::TitleColumn), Qt::DisplayRole).toString(), entry.url);
        QCOMPARE(model.data(model.index(0, EntryModel::DurationColumn), Qt::DisplayRole).toString(),
                 QStringLiteral("02:03"));
    }
};

QTEST_GUILESS_MAIN(TestEntryModel)
#include "tst_entrymodel.moc"
