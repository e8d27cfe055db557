/*
 * Checks that durationText() turns optional seconds into minutes and seconds, and into dashes when
 * the value is missing, negative or not finite.
 */
#include "jobs/durationtext.h"

#include <QtTest>
#include <limits>

using MaybeSeconds = std::optional<double>;
// Lets the optional travel through the QVariant-based test table.
Q_DECLARE_METATYPE(MaybeSeconds)

class TestDurationText : public QObject {
    Q_OBJECT
private slots:
    void durationText_data();
    void durationText();
};

void TestDurationText::durationText_data()
{
    QTest::addColumn<MaybeSeconds>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("212 s") << MaybeSeconds(212) << "03:32";
    QTest::newRow("fraction is dropped, not rounded") << MaybeSeconds(213.9) << "03:33";
    // 3723 s is 1 h 2 min 3 s; the hour is left out.
    QTest::newRow("hours are dropped") << MaybeSeconds(3723) << "02:03";
    QTest::newRow("under a minute") << MaybeSeconds(59) << "00:59";
    QTest::newRow("one whole hour") << MaybeSeconds(3600) << "00:00";
    QTest::newRow("zero") << MaybeSeconds(0) << "00:00";
    QTest::newRow("59:59") << MaybeSeconds(3599.99) << "59:59";
    // 8,760,000 whole hours plus 3723 s, so the result equals the row for 3723.
    QTest::newRow("beyond 32-bit seconds") << MaybeSeconds(31536003723.0) << "02:03";
    QTest::newRow("missing") << MaybeSeconds() << "--:--";
    QTest::newRow("negative") << MaybeSeconds(-5) << "--:--";
    QTest::newRow("NaN") << MaybeSeconds(std::numeric_limits<double>::quiet_NaN()) << "--:--";
    QTest::newRow("infinite") << MaybeSeconds(std::numeric_limits<double>::infinity()) << "--:--";
}

void TestDurationText::durationText()
{
    QFETCH(MaybeSeconds, seconds);
    QFETCH(QString, text);
    // The leading :: is needed: the slot of the same name hides the tested function.
    QCOMPARE(::durationText(seconds), text);
}

QTEST_APPLESS_MAIN(TestDurationText)
#include "tst_durationtext.moc"
