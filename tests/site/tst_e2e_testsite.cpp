// The test site's own promises, which other end-to-end tests rely on.
#include "support/testsite.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {
// The outcome of one request, copied out of the reply so that it outlives the reply and its
// manager.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
    // get overwrites this -1, and leaves 0 when the reply has no Content-Length header.
    qint64 contentLength = -1;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Sends one GET and blocks in a local event loop until the reply finishes or 20 seconds pass. An
// empty range sends no Range header. Each call has its own manager, so no connection is reused
// between requests.
Answer get(const QString &url, const QByteArray &range = QByteArray())
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With the loop as its context, a timer still pending when get returns is dropped together
    // with the loop.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentRange = reply->rawHeader("Content-Range");
    a.contentLength = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Read before abort(), which would itself set an error on an unfinished reply. Running out of
    // time is reported as TimeoutError.
    a.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    reply->abort();
    delete reply;
    return a;
}
} // namespace

class TestTestSite : public QObject {
    Q_OBJECT
    std::unique_ptr<TestSite> site;
    // The full body of /plain.mp4, fetched before any rule is set. The range, limit and throttle
    // tests take their expected bytes from it.
    QByteArray whole;

private slots:
    void initTestCase()
    {
        site = std::make_unique<TestSite>();
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
        const Answer a = get(site->url(QStringLiteral("/plain.mp4")));
        QCOMPARE(a.status, 200);
        // Leaves room for the offsets used below, such as the cut at 1000 bytes.
        QVERIFY(a.body.size() > 10000);
        whole = a.body;
    }

    // Runs after each test and each data row. It matters because the folder and throttle tests end
    // with their rules still set.
    void cleanup() { QVERIFY(site->reset()); }

    void pagesAndMissingPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("dash page") << QStringLiteral("/dash.html") << 200;
        QTest::newRow("manifest") << QStringLiteral("/dash/manifest.mpd") << 200;
        QTest::newRow("subtitle track") << QStringLiteral("/subs.en.vtt") << 200;
        QTest::newRow("wide thumbnail") << QStringLiteral("/thumb-wide.jpg") << 200;
        QTest::newRow("unknown page") << QStringLiteral("/missing.html") << 404;
        QTest::newRow("no way out of the media folder") << QStringLiteral("/../../etc/passwd") << 404;
    }

    void pagesAndMissingPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QCOMPARE(get(site->url(path)).status, status);
    }

    void honoursRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("length");
        QTest::newRow("closed range") << QByteArray("bytes=10-19") << qint64(10) << qint64(10);
        // A length of -1 makes mid() take everything up to the end.
        QTest::newRow("open range") << QByteArray("bytes=100-") << qint64(100) << qint64(-1);
        QTest::newRow("suffix range") << QByteArray("bytes=-5") << qint64(-5) << qint64(5);
    }

    void honoursRanges()
    {
        QFETCH(QByteArray, range);
        QFETCH(qint64, from);
        QFETCH(qint64, length);
        const Answer a = get(site->url(QStringLiteral("/plain.mp4")), range);
        QCOMPARE(a.status, 206);
        // A negative start counts back from the end: with 20000 bytes, "bytes=-5" starts at 19995.
        const qint64 start = from < 0 ? whole.size() + from : from;
        QCOMPARE(a.body, whole.mid(int(start), int(length)));
        // The number after the slash is the size of the whole file, not of the part sent.
        QVERIFY(a.contentRange.endsWith('/' + QByteArray::number(whole.size())));
    }

    void limitCutsThenRefusesUntilLifted()
    {
        QVERIFY(site->limit(1000, QStringLiteral("/plain.mp4")));
        const Answer cut = get(site->url(QStringLiteral("/plain.mp4")));
        QVERIFY(cut.body.size() <= 1000);
        // A cut transfer can show up as fewer bytes than announced or as a network error, and
        // either is accepted.
        QVERIFY(cut.body.size() < cut.contentLength || cut.error != QNetworkReply::NoError);
        // The allowance is used up, so even a request that resumes where the cut fell is refused.
        QCOMPARE(get(site->url(QStringLiteral("/plain.mp4")), "bytes=1000-").status, 503);
        QVERIFY(site->limit(-1, QStringLiteral("/plain.mp4")));
        QCOMPARE(get(site->url(QStringLiteral("/plain.mp4")), "bytes=1000-").body, whole.mid(1000));
    }

    void folderRuleAppliesToEveryPathUnderIt()
    {
        // A limit of 0 refuses from the first request. The closing slash makes the rule cover the
        // folder but not /dash.html, which merely starts alike.
        QVERIFY(site->limit(0, QStringLiteral("/dash/")));
        QCOMPARE(get(site->url(QStringLiteral("/dash/manifest.mpd"))).status, 503);
        QCOMPARE(get(site->url(QStringLiteral("/dash.html"))).status, 200);
    }

    void throttledTransferIsComplete()
    {
        // Only completeness is checked, not speed, but the transfer must end within the 20 seconds
        // that get waits.
        QVERIFY(site->throttle(200000, QStringLiteral("/plain.mp4")));
        QCOMPARE(get(site->url(QStringLiteral("/plain.mp4"))).body, whole);
    }

    void countsRequestsPerPath()
    {
        get(site->url(QStringLiteral("/thumb.jpg")));
        get(site->url(QStringLiteral("/thumb.jpg")));
        get(site->url(QStringLiteral("/audio.m4a")));
        QCOMPARE(site->requestCount(QStringLiteral("/thumb.jpg")), 2);
        QCOMPARE(site->requestCount(QStringLiteral("/audio.m4a")), 1);
        // The requestCount calls above must not appear as requests for this path.
        QCOMPARE(site->requestCount(QStringLiteral("/_control/count")), 0);
    }
};

QTEST_GUILESS_MAIN(TestTestSite)
#include "tst_e2e_testsite.moc"
