// A QtTest program whose cases end as QUILLOW_PROBE_CASES says, one case a
// word: pass, fail, skip (a plain skip) or needs (a skip for want of
// something the machine lacks). tests/support/skip_counting.sh runs it
// under CTest to see how CTest counts each mix.
#include "support/skips.h"
#include <QtTest>

class SkipProbe : public QObject {
    Q_OBJECT
private slots:
    void outcome_data()
    {
        QTest::addColumn<QString>("outcome");
        const QStringList outcomes = qEnvironmentVariable("QUILLOW_PROBE_CASES").split(QLatin1Char(','));
        for (int i = 0; i < outcomes.size(); ++i)
            QTest::newRow(qPrintable(QString::number(i + 1))) << outcomes[i];
    }

    void outcome()
    {
        QFETCH(QString, outcome);
        if (outcome == QLatin1String("skip"))
            QSKIP("this case runs elsewhere");
        if (outcome == QLatin1String("needs"))
            QUILLOW_SKIP_WITHOUT("tmpfs", "a small tmpfs cannot be mounted here");
        QVERIFY2(outcome == QLatin1String("pass"), qPrintable(outcome));
    }
};

QTEST_GUILESS_MAIN(SkipProbe)
#include "skipprobe.moc"
