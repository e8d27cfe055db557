/*
 * Checks RunState as a pause gate: setFalse closes it, setTrue opens it, and waitWhilePaused
 * blocks the calling thread while it is closed. The blocking cases wait on a second thread, with
 * time limits on the joins.
 */
#include "workers/runstate.h"
#include <QThread>
#include <QtTest>
#include <atomic>

class TestRunState : public QObject {
    Q_OBJECT
private slots:
    void startsRunning()
    {
        RunState state;
        QCOMPARE(state.get(), QStringLiteral("True"));
        state.waitWhilePaused(); // must return at once
    }

    void pauseAndResumeTexts()
    {
        RunState state;
        state.setFalse();
        QCOMPARE(state.get(), QStringLiteral("False"));
        state.setTrue();
        QCOMPARE(state.get(), QStringLiteral("True"));
    }

    void gateHoldsUntilResume()
    {
        RunState state;
        state.setFalse();
        std::atomic<bool> passed{false};
        QScopedPointer<QThread> waiter(QThread::create([&] {
            state.waitWhilePaused();
            passed = true;
        }));
        waiter->start();
        // The join must time out: 200 ms later the waiter is still held.
        QVERIFY(!waiter->wait(200));
        QVERIFY(!passed);
        state.setTrue();
        QVERIFY(waiter->wait(5000));
        QVERIFY(passed);
    }

    // The resume comes before anyone waits, so it must persist as state rather than be a wake-up
    // that is lost.
    void resumeBeforeWaitDoesNotHold()
    {
        RunState state;
        state.setFalse();
        state.setTrue();
        QScopedPointer<QThread> waiter(QThread::create([&] { state.waitWhilePaused(); }));
        waiter->start();
        QVERIFY(waiter->wait(5000));
    }
};

QTEST_APPLESS_MAIN(TestRunState)
#include "tst_runstate.moc"
