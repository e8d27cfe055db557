// The program's way of starting the engine: after the window's first frame,
// on a thread of its own, with engine calls made meanwhile waiting for it.
// The interpreter is per process, so this test never starts it the plain way.
#include "engine/mediaengine.h"
#include "support/testsite.h"

#include <QtConcurrent>
#include <QtTest>

#include <memory>

class TestEngineStart : public QObject {
    Q_OBJECT
    std::unique_ptr<TestSite> site;

private slots:
    void initTestCase()
    {
        site = std::make_unique<TestSite>();
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
    }

    void callsMadeBeforeTheStartWaitForIt()
    {
        // As at start-up: the start is announced, the window shows, and only
        // after its first frame does the interpreter start.
        MediaEngine::expectStart();
        const QString address = site->url(QStringLiteral("/dash.html"));
        QFuture<QString> early = QtConcurrent::run([address] {
            MediaEngine engine({{QStringLiteral("noplaylist"), true}});
            MediaInfo info;
            EngineFailure failure;
            if (!engine.extract(address, &info, &failure))
                return QStringLiteral("failed: ") + failure.message;
            return info.title.value_or(QString());
        });
        QTest::qWait(300);
        QVERIFY2(!early.isFinished(), "an engine call did not wait for the announced start");

        MediaEngine::startInBackground();
        QTRY_VERIFY_WITH_TIMEOUT(early.isFinished(), 120000);
        QCOMPARE(early.result(), QStringLiteral("Harbor Lights Test"));
    }
};

QTEST_MAIN(TestEngineStart)
#include "tst_e2e_enginestart.moc"
