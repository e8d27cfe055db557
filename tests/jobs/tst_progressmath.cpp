/*
 * Checks computeBar against a table: bar_data lists a percent, offset, maximum and current bar
 * value beside the four BarUpdate fields expected back, and bar runs once for each row. The rows
 * follow a merged download on a scale of 110, where the video fills 0 to 100 and the audio,
 * reported from 0 again, is added to an offset of 100 and completes at 10. Other rows cover the
 * plain scale of 100 and retries that begin with the offset already raised. The function needs no
 * application object, so the test runs without one.
 */
#include "jobs/progressmath.h"
#include <QtTest>

class TestProgressMath : public QObject {
    Q_OBJECT
private slots:
    void bar_data()
    {
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("raise");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("completed");

        // A merged download, first attempt.
        QTest::newRow("video at 0") << 0.0 << 0 << 110 << 0 << false << 0 << "Completed: 0%" << false;
        // The text is the bar value as a share of the maximum, cut to a whole number: 37 * 100 /
        // 110 is 33.6, hence 33%.
        QTest::newRow("video at 37") << 37.0 << 0 << 110 << 0 << false << 37 << "Completed: 33%" << false;
        QTest::newRow("video at 99") << 99.0 << 0 << 110 << 37 << false << 99 << "Completed: 90%" << false;
        QTest::newRow("video at 100 raises the offset") << 100.0 << 0 << 110 << 99 << true << 100 << "Completed: 90%" << false;
        QTest::newRow("audio at 0") << 0.0 << 100 << 110 << 100 << false << 100 << "Completed: 90%" << false;
        QTest::newRow("audio at 4.5 gives 104") << 4.5 << 100 << 110 << 100 << false << 104 << "Completed: 94%" << false;
        // Offset plus percent is cut, not rounded: 109.9 stays at 109, so the bar cannot complete
        // before the full 10.0 arrives.
        QTest::newRow("audio at 9.9 gives 109") << 9.9 << 100 << 110 << 104 << false << 109 << "Completed: 99%" << false;
        QTest::newRow("audio at 10.0 gives 110") << 10.0 << 100 << 110 << 109 << false << 110 << "Completed: 100%" << true;
        QTest::newRow("5.7 of the audio part") << 5.7 << 100 << 110 << 100 << false << 105 << "Completed: 95%" << false;
        // One stream.
        QTest::newRow("100 scale follows the percent") << 42.0 << 0 << 100 << 0 << false << 42 << "Completed: 42%" << false;
        QTest::newRow("100 scale completes at 100") << 100.0 << 0 << 100 << 42 << true << 100 << "Completed: 100%" << true;
        // With offset 0, a percent past 100 is held at 100.
        QTest::newRow("outgrown estimate completes") << 150.0 << 0 << 100 << 42 << true << 100 << "Completed: 100%" << true;
        // Here 100 + 5 would pass the maximum of 100, so the bar keeps its current value. That
        // value equals the maximum, so the row still counts as completed.
        QTest::newRow("later report below 100 repeats completion") << 5.0 << 100 << 100 << 100 << false << 100
                                                                    << "Completed: 100%" << true;
        // A retry after the video stream had completed.
        QTest::newRow("retry with offset 100 keeps the bar") << 0.0 << 100 << 110 << 100 << false << 100 << "Completed: 90%" << false;
        // 100 + 50 would pass 110, so the bar stays at its current 100, and as this is below the
        // maximum nothing completes.
        QTest::newRow("retry whose video report overflows") << 50.0 << 100 << 110 << 100 << false << 100 << "Completed: 90%" << false;
        QTest::newRow("retry that completes at once") << 10.0 << 100 << 110 << 100 << false << 110 << "Completed: 100%" << true;
    }
    void bar()
    {
        QFETCH(double, percent);
        QFETCH(int, offset);
        QFETCH(int, maximum);
        QFETCH(int, current);
        QFETCH(bool, raise);
        QFETCH(int, shown);
        QFETCH(QString, text);
        QFETCH(bool, completed);

        const BarUpdate update = computeBar(percent, offset, maximum, current);
        QCOMPARE(update.raiseOffset, raise);
        QCOMPARE(update.shown, shown);
        QCOMPARE(update.completionText, text);
        QCOMPARE(update.completed, completed);
    }
};

QTEST_APPLESS_MAIN(TestProgressMath)
#include "tst_progressmath.moc"
