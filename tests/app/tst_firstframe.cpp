/*
 * Checks that afterFirstFrame runs its callback once, after a paint when the window is shown or
 * after the time limit when it never is, and not at all when the window is destroyed first.
 */
#include "app/firstframe.h"
#include <QWidget>
#include <QtTest>

namespace {
class CountingWidget : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};
} // namespace

class TestFirstFrame : public QObject {
    Q_OBJECT
private slots:
    void runsOnceAfterTheFirstFrame()
    {
        CountingWidget window;
        window.resize(200, 100);
        window.show();
        int runs = 0, paintsBefore = -1;
        afterFirstFrame(&window, [&] {
            ++runs;
            paintsBefore = window.paints;
        }, 60000);
        // The limit of 60000 ms outlasts this wait, so the callback has to come from a painted
        // frame.
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsBefore >= 1);
        window.hide();
        window.show();
        window.update();
        QTest::qWait(100);
        QCOMPARE(runs, 1);
    }

    void aWindowNeverShownStillGetsItsTurn()
    {
        CountingWidget window;
        int runs = 0;
        afterFirstFrame(&window, [&] { ++runs; }, 50);
        QTRY_COMPARE(runs, 1);
        QTest::qWait(100);
        QCOMPARE(runs, 1);
        QCOMPARE(window.paints, 0);
    }

    void nothingRunsOnceTheWindowIsGone()
    {
        int runs = 0;
        {
            CountingWidget window;
            afterFirstFrame(&window, [&] { ++runs; }, 50);
        }
        // Waits past the 50 ms limit, so a timer left running would have fired.
        QTest::qWait(150);
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestFirstFrame)
#include "tst_firstframe.moc"
