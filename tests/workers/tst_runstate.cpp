/*
 * Tests the gate a paused download waits at: its state as text, the hold while paused, and the
 * stop that opens it for good. The cases that could block call waitWhilePaused() in a second
 * thread, so a gate that stays shut fails a timed wait and does not hang the test itself.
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
        QVERIFY(state.waitWhilePaused()); // must return at once, to go on
        QVERIFY(!state.stopped());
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
        // Atomic, since the waiter writes it while the test thread reads it.
        std::atomic<bool> passed{false};
        QScopedPointer<QThread> waiter(QThread::create([&] {
            state.waitWhilePaused();
            passed = true;
        }));
        waiter->start();
        // wait() gives false when the time runs out, so this passes only if the thread has not
        // ended within 200 ms.
        QVERIFY(!waiter->wait(200));
        QVERIFY(!passed);
        state.setTrue();
        QVERIFY(waiter->wait(5000));
        QVERIFY(passed);
    }

    // A paused download put away: the gate opens and says stop, at once
    // for a call already waiting and for every call after.
    void stopOpensTheGateForGood_data()
    {
        QTest::addColumn<bool>("waitingFirst");
        QTest::newRow("a call waiting at the gate") << true;
        QTest::newRow("a call that comes after") << false;
    }
    void stopOpensTheGateForGood()
    {
        QFETCH(bool, waitingFirst);
        RunState state;
        state.setFalse();
        std::atomic<int> passes{0}, goOns{0};
        QScopedPointer<QThread> waiter(QThread::create([&] {
            // Counts only the calls told to go on. One pass with no go-on shows that the gate
            // opened with the word to stop.
            goOns += state.waitWhilePaused() ? 1 : 0;
            ++passes;
        }));
        // Here stop() has to wake a thread that was held; in the other case the thread starts
        // after it and must not be held at all.
        if (waitingFirst) {
            waiter->start();
            QVERIFY(!waiter->wait(200));
        }
        state.stop();
        if (!waitingFirst)
            waiter->start();
        QVERIFY(waiter->wait(5000));
        QCOMPARE(int(passes), 1);
        QCOMPARE(int(goOns), 0);
        QVERIFY(state.stopped());
        // Resume cannot undo it.
        state.setTrue();
        QVERIFY(!state.waitWhilePaused());
    }

    // A resume has to last as a state: a wake-up sent only to threads already waiting would be
    // missed by one that comes later.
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
