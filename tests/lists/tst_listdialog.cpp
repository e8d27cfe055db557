// The list dialog's count: what it says while the list is read and after,
// and that it is never cut off, whatever the list's size up to the cap.
#include "jobs/archives.h"
#include "lists/entrymodel.h"
#include "lists/listdialog.h"
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Entries numbered from 1, with a title but no archive id and no group. The room is reserved up
// front because one row asks for 99,999 of them.
QList<ListEntry> entries(int count)
{
    QList<ListEntry> list;
    list.reserve(count);
    for (int i = 1; i <= count; ++i) {
        ListEntry entry;
        entry.index = i;
        entry.title = QStringLiteral("Entry %1").arg(i);
        list.append(entry);
    }
    return list;
}
} // namespace

// The temporary folder is a member, so it lasts as long as the tests and is deleted with the
// object.
class TestListDialog : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        // Has to happen before the first dialog is made, so that settings, data and cache are
        // looked for in the temporary folder and not in the user's own.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(home.path()));
        // The expected texts group digits with commas, as in "1,001"; another locale could write
        // them differently.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void countSaysWhereTheReadingIs_data()
    {
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("expected"); // -1: the list gives no count
        QTest::addColumn<int>("state");    // 0 reading, 1 done, 2 done with more than the cap
        QTest::addColumn<QString>("text");
        QTest::newRow("reading, the list's own count")
            << 5000 << 3 << 20 << 0 << QStringLiteral("3 of 20 entries · 3 chosen");
        QTest::newRow("reading, no count given")
            << 5000 << 1001 << -1 << 0 << QStringLiteral("1,001 entries so far… · 1,001 chosen");
        // The list says 20,000 but reading stops at the cap, so the text counts towards 5,000.
        QTest::newRow("reading a list longer than the cap")
            << 5000 << 4999 << 20000 << 0 << QStringLiteral("4,999 of 5,000 entries · 4,999 chosen");
        // With 30 read of a stated 20, "30 of 20" would make no sense, so the text is the one used
        // when no count is given.
        QTest::newRow("reading past a count that was wrong")
            << 5000 << 30 << 20 << 0 << QStringLiteral("30 entries so far… · 30 chosen");
        QTest::newRow("read whole") << 5000 << 20 << 20 << 1 << QStringLiteral("20 entries · 20 chosen");
        // One entry takes the singular, and the missing count no longer matters once the reading
        // is done.
        QTest::newRow("read whole, one entry") << 5000 << 1 << -1 << 1 << QStringLiteral("1 entry · 1 chosen");
        QTest::newRow("read up to the cap")
            << 5000 << 5000 << 20000 << 2 << QStringLiteral("first 5,000 entries · 5,000 chosen");
        QTest::newRow("the largest cap there is, while reading")
            << 1000000 << 99999 << 1000000 << 0 << QStringLiteral("99,999 of 1,000,000 entries · 99,999 chosen");
    }

    void countSaysWhereTheReadingIs()
    {
        QFETCH(int, cap);
        QFETCH(int, read);
        QFETCH(int, expected);
        QFETCH(int, state);
        QFETCH(QString, text);
        Archives archives;
        // The long title competes with the count for the dialog's width, which puts the width
        // check below to the test.
        ListDialog dialog(QStringLiteral("A list whose title is long enough to take all the room it is given, and more"),
                          cap, QString(), &archives);
        dialog.setExpectedCount(expected);
        dialog.addEntries(entries(read));
        // State 0 leaves the dialog reading. State 1 ends it with the whole list read, state 2
        // with more entries beyond the cap.
        if (state > 0)
            dialog.readingDone(state == 2, QString());
        dialog.show();
        // The label's width is only meaningful once the window has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QLabel *count = dialog.countLabel();
        QCOMPARE(count->text(), text);
        // Whole, with room for a translation half as long again.
        QVERIFY2(count->fontMetrics().horizontalAdvance(text) * 3 / 2 <= count->width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px").arg(count->fontMetrics().horizontalAdvance(text))
                                .arg(count->width())));
    }

    // The longest thing the count can say at the largest cap.
    void longestCountFits()
    {
        Archives archives;
        ListDialog dialog(QStringLiteral("List"), 1000000, QString(), &archives);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // No entries are added: the text is only measured. The label must therefore have the room
        // from the start, by the cap alone; 200 px of text would need 300 px of label.
        const QString longest = QStringLiteral("1,000,000 entries so far… · 1,000,000 chosen");
        QLabel *count = dialog.countLabel();
        QVERIFY(count->fontMetrics().horizontalAdvance(longest) * 3 / 2 <= count->width());
    }
};

// The dialog is a widget and needs a full application object, unlike tests that run without a GUI.
QTEST_MAIN(TestListDialog)
#include "tst_listdialog.moc"
