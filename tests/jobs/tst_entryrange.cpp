// The list dialog's range field: which places of a list it names.
#include "jobs/entryrange.h"
#include <QtTest>

using Places = QList<int>;

// Feeds short texts to EntryRange::parse and checks which of three outcomes comes back. A sound
// text gives a range that is asked about places inside and outside it, a blank text gives an empty
// range, and a malformed one gives no value at all. The rows come from the _data methods, which Qt
// Test runs before the method of the same name.
class TestEntryRange : public QObject {
    Q_OBJECT
private slots:
    void placesNamed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Places>("inside");
        QTest::addColumn<Places>("outside");
        // The open span "30-" holds up to 2147483647, although 10000000 is the largest number that
        // may be written.
        QTest::newRow("spans, a single place and an open end")
            << "1-20, 25, 30-" << Places{1, 20, 25, 30, 31, 9999999, 2147483647} << Places{0, -1, 21, 24, 26, 29};
        QTest::newRow("no spaces") << "1-3,7" << Places{1, 3, 7} << Places{4, 6, 8};
        QTest::newRow("blanks separate like commas") << "2 4\t6" << Places{2, 4, 6} << Places{3, 5, 7};
        // The blanks around a dash do not split the span, so 4 would lie inside "3 - 5".
        QTest::newRow("blanks around the dash and the comma") << " 3 - 5 , 9 - " << Places{3, 5, 9, 100} << Places{2, 6, 8};
        QTest::newRow("a span of one place") << "5-5" << Places{5} << Places{4, 6};
        QTest::newRow("leading zeros") << "007" << Places{7} << Places{0, 70};
        QTest::newRow("overlapping spans") << "1-10, 5-15" << Places{1, 12, 15} << Places{16};
        QTest::newRow("the largest place") << "10000000" << Places{10000000} << Places{9999999};
    }

    void placesNamed()
    {
        QFETCH(QString, text);
        QFETCH(Places, inside);
        QFETCH(Places, outside);
        const std::optional<EntryRange> range = EntryRange::parse(text);
        QVERIFY(range);
        // A parsed range can still be empty, so this is checked apart from the parse itself.
        QVERIFY(!range->isEmpty());
        for (int place : std::as_const(inside))
            QVERIFY2(range->contains(place), qPrintable(QString::number(place)));
        for (int place : std::as_const(outside))
            QVERIFY2(!range->contains(place), qPrintable(QString::number(place)));
    }

    void blankTextNamesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks only") << " \t ";
    }

    void blankTextNamesNothing()
    {
        QFETCH(QString, text);
        const std::optional<EntryRange> range = EntryRange::parse(text);
        QVERIFY(range);
        // Blank text is accepted: the caller gets a range without places, not the missing value
        // that marks an error.
        QVERIFY(range->isEmpty());
        QVERIFY(!range->contains(1));
    }

    void notARange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a letter") << "1, a";
        QTest::newRow("a backward span") << "5-3";
        QTest::newRow("place zero") << "0";
        QTest::newRow("a span from zero") << "0-4";
        QTest::newRow("a lone dash") << "-";
        QTest::newRow("a span without a start") << "-5";
        QTest::newRow("a lone comma") << ",";
        QTest::newRow("a trailing comma") << "1, 2,";
        QTest::newRow("two commas in a row") << "1,,2";
        QTest::newRow("a semicolon") << "1;2";
        QTest::newRow("two dashes") << "1-2-3";
        // Twenty digits overflow 64 bits too, so a wider integer would not be enough to read it.
        QTest::newRow("a number beyond any int") << "99999999999999999999";
        QTest::newRow("a span ending beyond any int") << "1-99999999999999999999";
        QTest::newRow("one beyond the largest place") << "10000001";
        QTest::newRow("a negative place") << "3, -2";
        // QChar::isDigit() accepts such digits as well, so the parser has to ask for 0 to 9.
        QTest::newRow("digits of another script") << QString::fromUtf8("\xd9\xa3");
    }

    void notARange()
    {
        QFETCH(QString, text);
        QVERIFY(!EntryRange::parse(text));
    }
};

QTEST_GUILESS_MAIN(TestEntryRange)
#include "tst_entryrange.moc"
