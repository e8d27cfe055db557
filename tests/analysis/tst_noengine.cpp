// A build without the engine (Windows, until its engine comes): a paste
// ends cleanly in the analysis failure, whose tooltip says why, and a retry
// does the same; nothing hangs or crashes.
#include "app/window.h"
#include "support/windowdriver.h"
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

class TestNoEngine : public QObject {
    Q_OBJECT
private slots:
    void init() { countRowsFromOne(); }

    void pasteFailsSayingTheEngineIsMissing()
    {
        Window w;
        w.show();
        QApplication::clipboard()->setText(QStringLiteral("http://127.0.0.1:9/watch?v=abc"));
        w.buttonclicked();
        QCOMPARE(w.rowFormat, 1);
        QLabel *status = w.lable7List.at(0);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Analysis Failed."), 10000);
        QVERIFY2(status->toolTip().contains(QStringLiteral("engine missing")), qPrintable(status->toolTip()));
        QVERIFY(w.retryList.at(0)->isVisibleTo(&w));

        // Retry analyses again, and fails the same way.
        status->setText(QString());
        QTest::mouseClick(w.retryList.at(0), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Analysis Failed."), 10000);
        QVERIFY(status->toolTip().contains(QStringLiteral("engine missing")));
        waitForWorkers(w);
    }
};

QTEST_MAIN(TestNoEngine)
#include "tst_noengine.moc"
