// The test site's own promises, which other end-to-end tests rely on.
#include "support/testsite.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

namespace {
// What get() brings back from one request. A header the site did not send leaves contentRange
// empty and, since get() overwrites the -1, contentLength at 0.
struct Answer {
    int status = 0;
    QByteArray body;
    QByteArray contentRange;
    qint64 contentLength = -1;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Blocks until the reply is finished or 20 seconds are over, by running an event loop of its own.
// The manager lives for one call, so no connection is reused between calls. An empty `range` asks
// for the whole resource.
Answer get(const QString &url, const QByteArray &range = QByteArray())
{
    QNetworkAccessManager manager;
    // Keeps a proxy set for the system or the application from coming between the test and the
    // site.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request{QUrl(url)};
    if (!range.isEmpty())
        request.setRawHeader("Range", range);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop is the timer's context object, so a timer still pending when get() returns can no
    // longer fire.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // A quit() that comes before exec() is lost, so the loop is entered only while there is still
    // something to wait for.
    if (!reply->isFinished())
        loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.body = reply->readAll();
    a.contentRange = reply->rawHeader("Content-Range");
    a.contentLength = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // An unfinished reply still reports NoError, so running out of time has to be told apart here.
    // This is read before abort(), which would put its own cancel error on such a reply.
    a.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    reply->abort();
    delete reply;
    return a;
}

// Polled by QTRY_VERIFY, which runs the event loop between calls; this function does not wait
// itself. An empty list counts as finished.
bool allFinished(const std::vector<std::unique_ptr<QNetworkReply>> &replies)
{
    for (const auto &reply : replies)
        if (!reply->isFinished())
            return false;
    return true;
}
} // namespace

// Starts one test site and asks it over HTTP for pages, ranges and rules, comparing the answers
// with what the other tests expect. Qt Test runs initTestCase() first, then the slots in order,
// each once per row of its _data slot, with cleanup() after each run. All tests share `site`, so a
// rule or count left by one would reach the next without the reset in cleanup(). Plain requests go
// through get(); tests that need several requests at once, or a reply still open, use a manager of
// their own.
class TestTestSite : public QObject {
    Q_OBJECT
    std::unique_ptr<TestSite> site;
    // The full body of /plain.mp4 as served before any rule is set; the range, limit and throttle
    // tests compare against it.
    QByteArray whole;

private slots:
    // A failure here makes Qt Test skip the other tests, so they may take a running site and a
    // filled `whole` for granted.
    void initTestCase()
    {
        site = std::make_unique<TestSite>();
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
        const Answer a = get(site->url(QStringLiteral("/plain.mp4")));
        QCOMPARE(a.status, 200);
        // The tests cut this file at byte 1000 and read ranges from byte 100 on, so it must be
        // clearly longer than that.
        QVERIFY(a.body.size() > 10000);
        whole = a.body;
    }

    // Runs after each data row too. The exact counts depend on it: countsRequestsPerPath() expects
    // 2 requests for /thumb.jpg although countsOpenConnections() has fetched that path before.
    void cleanup() { QVERIFY(site->reset()); }

    // A known path with an unusable query is answered with 400, a path that names nothing with
    // 404.
    void pagesAndMissingPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("dash page") << QStringLiteral("/dash.html") << 200;
        QTest::newRow("manifest") << QStringLiteral("/dash/manifest.mpd") << 200;
        QTest::newRow("subtitle track") << QStringLiteral("/subs.en.vtt") << 200;
        QTest::newRow("wide thumbnail") << QStringLiteral("/thumb-wide.jpg") << 200;
        QTest::newRow("feed") << QStringLiteral("/feed.xml?n=3") << 200;
        // The upper edge of n: 20000 is still served, while 20001 two rows down gets 400, as does
        // 0.
        QTest::newRow("feed of the most entries") << QStringLiteral("/feed.xml?n=20000") << 200;
        QTest::newRow("feed of no entries") << QStringLiteral("/feed.xml?n=0") << 400;
        QTest::newRow("feed of too many entries") << QStringLiteral("/feed.xml?n=20001") << 400;
        QTest::newRow("entry page of any number") << QStringLiteral("/entry/123456.html") << 200;
        // Here the number is part of the path, so zero is a page that does not exist (404) and not
        // a bad query (400) as with n=0.
        QTest::newRow("entry page of number zero") << QStringLiteral("/entry/0.html") << 404;
        QTest::newRow("low manifest") << QStringLiteral("/dash/low.mpd") << 200;
        QTest::newRow("page of three clips") << QStringLiteral("/embeds.html") << 200;
        QTest::newRow("silent clip") << QStringLiteral("/silent.mp4") << 200;
        QTest::newRow("paged list") << QStringLiteral("/paged/list?n=5&size=2") << 200;
        QTest::newRow("page of a paged list") << QStringLiteral("/paged/page?n=5&size=2&p=1") << 200;
        QTest::newRow("page of a paged list without its number") << QStringLiteral("/paged/page?n=5&size=2") << 400;
        QTest::newRow("podcast") << QStringLiteral("/podcast.xml?n=3") << 200;
        QTest::newRow("podcast of no episodes") << QStringLiteral("/podcast.xml?n=0") << 400;
        QTest::newRow("episode of any number") << QStringLiteral("/episode/4321.mp3") << 200;
        QTest::newRow("episode of number zero") << QStringLiteral("/episode/0.mp3") << 404;
        QTest::newRow("feed of feeds") << QStringLiteral("/feeds.xml?lists=3&n=4&overlap=1") << 200;
        // With four entries to a list and four of them shared, the next list would start 4 - 4 = 0
        // entries further on, so the overlap has to stay below n.
        QTest::newRow("feed of feeds overlapping whole") << QStringLiteral("/feeds.xml?lists=3&n=4&overlap=4") << 400;
        // Only a path of the site itself is taken as a target; redirectLeadsToAPathOfTheSite() has
        // the accepted case.
        QTest::newRow("redirect elsewhere") << QStringLiteral("/go?to=http://example.com/") << 400;
        QTest::newRow("unknown page") << QStringLiteral("/missing.html") << 404;
        QTest::newRow("no way out of the media folder") << QStringLiteral("/../../etc/passwd") << 404;
    }

    void pagesAndMissingPaths()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QCOMPARE(get(site->url(path)).status, status);
    }

    // `from` below zero counts back from the end of the file. A `length` of -1 means up to the
    // end, which is how QByteArray::mid() reads it.
    void honoursRanges_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("length");
        // Both ends of a byte range are included, so 10-19 is ten bytes.
        QTest::newRow("closed range") << QByteArray("bytes=10-19") << qint64(10) << qint64(10);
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
        // For the suffix range, a file of 12000 bytes would give 12000 - 5 = 11995 as the start,
        // and mid() then takes the last five bytes.
        const qint64 start = from < 0 ? whole.size() + from : from;
        QCOMPARE(a.body, whole.mid(int(start), int(length)));
        // The number after the slash in Content-Range is the size of the whole file, not of the
        // part sent.
        QVERIFY(a.contentRange.endsWith('/' + QByteArray::number(whole.size())));
    }

    // The limit is an allowance for the path: the first transfer uses it up and is cut off, later
    // requests are refused, and a limit of -1 lifts the rule.
    void limitCutsThenRefusesUntilLifted()
    {
        QVERIFY(site->limit(1000, QStringLiteral("/plain.mp4")));
        const Answer cut = get(site->url(QStringLiteral("/plain.mp4")));
        QVERIFY(cut.body.size() <= 1000);
        // A cut transfer may show as a body shorter than the announced length or as a network
        // error; either one will do.
        QVERIFY(cut.body.size() < cut.contentLength || cut.error != QNetworkReply::NoError);
        // Continues where the cut fell, as a resuming download would. With the 1000 bytes spent,
        // the answer is 503 and not another piece.
        QCOMPARE(get(site->url(QStringLiteral("/plain.mp4")), "bytes=1000-").status, 503);
        QVERIFY(site->limit(-1, QStringLiteral("/plain.mp4")));
        QCOMPARE(get(site->url(QStringLiteral("/plain.mp4")), "bytes=1000-").body, whole.mid(1000));
    }

    // A rule ending in a slash covers the paths below that folder, so /dash/manifest.mpd is
    // refused while /dash.html, which merely begins alike, is served. A limit of 0 refuses from
    // the first request on.
    void folderRuleAppliesToEveryPathUnderIt()
    {
        QVERIFY(site->limit(0, QStringLiteral("/dash/")));
        QCOMPARE(get(site->url(QStringLiteral("/dash/manifest.mpd"))).status, 503);
        QCOMPARE(get(site->url(QStringLiteral("/dash.html"))).status, 200);
    }

    // The slowed transfer must still end within the 20 seconds get() waits, or the body would come
    // back short and the comparison fail.
    void throttledTransferIsComplete()
    {
        QVERIFY(site->throttle(200000, QStringLiteral("/plain.mp4")));
        QCOMPARE(get(site->url(QStringLiteral("/plain.mp4"))).body, whole);
    }

    // `present` tells whether the text has to be in the body or has to be absent from it.
    void madePagesSay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("present");
        QTest::newRow("entry page titled by its number")
            << QStringLiteral("/entry/7.html") << QByteArray("<title>Feed Entry 7</title>") << true;
        QTest::newRow("entry page offers the full manifest")
            << QStringLiteral("/entry/7.html") << QByteArray("/dash/manifest.mpd\"") << true;
        QTest::newRow("low entry page offers the low manifest")
            << QStringLiteral("/entry/7.html?low=1") << QByteArray("/dash/low.mpd\"") << true;
        QTest::newRow("low manifest keeps the 144-line video")
            << QStringLiteral("/dash/low.mpd") << QByteArray("height=\"144\"") << true;
        QTest::newRow("low manifest has no 360-line video")
            << QStringLiteral("/dash/low.mpd") << QByteArray("height=\"360\"") << false;
        QTest::newRow("feed titled by its length")
            << QStringLiteral("/feed.xml?n=3") << QByteArray("<title>Test Feed 3</title>") << true;
        QTest::newRow("feed titled from the query")
            << QStringLiteral("/feed.xml?n=3&title=Mine") << QByteArray("<title>Mine</title>") << true;
        QTest::newRow("feed holds its last entry")
            << QStringLiteral("/feed.xml?n=3") << QByteArray("<guid isPermaLink=\"false\">entry-3</guid>") << true;
        QTest::newRow("feed stops at its length")
            << QStringLiteral("/feed.xml?n=3") << QByteArray("entry-4") << false;
        // low=2 marks entry 2 alone, so its link carries ?low=1 and the link of entry 1 in the
        // next row does not.
        QTest::newRow("feed entry marked low links to the low page")
            << QStringLiteral("/feed.xml?n=3&low=2") << QByteArray("/entry/2.html?low=1</link>") << true;
        QTest::newRow("feed entry not marked low links to the full page")
            << QStringLiteral("/feed.xml?n=3&low=2") << QByteArray("/entry/1.html?low=1") << false;
        // Five entries in pages of two are 1-2, 3-4 and 5, so page 3 holds just entry 5.
        QTest::newRow("last page of a paged list is short")
            << QStringLiteral("/paged/page?n=5&size=2&p=3") << QByteArray("[{\"id\": \"entry-5\",") << true;
        // Four entries fill pages 1 and 2 exactly; page 3 is then an empty list with no error.
        QTest::newRow("page past a paged list is empty")
            << QStringLiteral("/paged/page?n=4&size=2&p=3") << QByteArray("[]") << true;
        // n counts entries from `from` on: 11, 12 and 13. Page 1 takes 11 and 12, so page 2 opens
        // with 13, and 14 must not appear.
        QTest::newRow("paged list from an entry on")
            << QStringLiteral("/paged/page?n=3&size=2&p=2&from=11") << QByteArray("[{\"id\": \"entry-13\",") << true;
        QTest::newRow("paged list from an entry on stops at its length")
            << QStringLiteral("/paged/page?n=3&size=2&p=2&from=11") << QByteArray("entry-14") << false;
        QTest::newRow("feed from an entry on")
            << QStringLiteral("/feed.xml?n=2&from=5") << QByteArray("<guid isPermaLink=\"false\">entry-6</guid>") << true;
        QTest::newRow("feed from an entry on starts there")
            << QStringLiteral("/feed.xml?n=2&from=5") << QByteArray("entry-4<") << false;
        QTest::newRow("podcast episodes are MP3 enclosures")
            << QStringLiteral("/podcast.xml?n=2") << QByteArray("/episode/2.mp3\" length=\"") << true;
        QTest::newRow("podcast guids are no links")
            << QStringLiteral("/podcast.xml?n=2") << QByteArray("<guid isPermaLink=\"false\">quillow-ep-2-7d1e</guid>")
            << true;
        QTest::newRow("podcast without guids")
            << QStringLiteral("/podcast.xml?n=2&guids=0") << QByteArray("<guid") << false;
        QTest::newRow("podcast's iTunes duration")
            << QStringLiteral("/podcast.xml?n=2") << QByteArray("<itunes:duration>00:00:04</itunes:duration>") << true;
        // Lists of four that share one entry start three apart, at 1, 4 and 7, hence from=7 for
        // the third. The ampersands are escaped because the address stands inside XML.
        QTest::newRow("a part of the feed of feeds overlaps the one before")
            << QStringLiteral("/feeds.xml?lists=3&n=4&overlap=1") << QByteArray("n=4&amp;from=7&amp;title=Part+3") << true;
    }

    void madePagesSay()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, text);
        QFETCH(bool, present);
        QCOMPARE(get(site->url(path)).body.contains(text), present);
    }

    // Does not use get(), because the 302 itself and its Location header are under test, and
    // Answer has no field for the latter.
    void redirectLeadsToAPathOfTheSite()
    {
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        // The target is percent-encoded so that its own ? and = stay inside the `to` value; it
        // decodes to /feed.xml?n=2.
        QNetworkRequest request{QUrl(site->url(QStringLiteral("/go?to=%2Ffeed.xml%3Fn%3D2")))};
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Declared after the manager and so destroyed before it. The manager is the reply's parent
        // and would otherwise delete it first, leaving this pointer to delete it again.
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        QVERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 302);
        QCOMPARE(QString::fromLatin1(reply->rawHeader("Location")), site->url(QStringLiteral("/feed.xml?n=2")));
    }

    void feedIsWellFormed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("its own title") << QStringLiteral("/feed.xml?n=2");
        // Decodes to "<b> & </b>", which breaks the document unless the site escapes the title.
        QTest::newRow("a title with markup") << QStringLiteral("/feed.xml?n=2&title=%3Cb%3E%20%26%20%3C%2Fb%3E");
        QTest::newRow("podcast") << QStringLiteral("/podcast.xml?n=2");
        QTest::newRow("podcast without guids") << QStringLiteral("/podcast.xml?n=2&guids=0");
        QTest::newRow("podcast titled with markup") << QStringLiteral("/podcast.xml?n=2&title=%3Cb%3E");
        QTest::newRow("feed of feeds") << QStringLiteral("/feeds.xml?lists=2&n=3");
    }

    void feedIsWellFormed()
    {
        QFETCH(QString, path);
        QXmlStreamReader xml(get(site->url(path)).body);
        // atEnd() also turns true at the first error, so the loop ends on broken XML too and
        // hasError() tells the two apart. An empty body counts as an error.
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }

    void missingUntilCleared_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("clearedByReset");
        QTest::newRow("fixed page") << QStringLiteral("/dash.html") << QStringLiteral("/dash.html") << false;
        QTest::newRow("page made per request")
            << QStringLiteral("/entry/3.html") << QStringLiteral("/entry/3.html") << false;
        QTest::newRow("feed, whatever its query")
            << QStringLiteral("/feed.xml") << QStringLiteral("/feed.xml?n=2") << false;
        QTest::newRow("file under a missing folder")
            << QStringLiteral("/dash/") << QStringLiteral("/dash/low.mpd") << false;
        QTest::newRow("page back after a reset")
            << QStringLiteral("/entry/") << QStringLiteral("/entry/3.html") << true;
    }

    // The 200 at the end shows that the 404 came from the rule and not from a wrong path. Rows
    // with clearedByReset lift the rule through reset(), the others by switching it off.
    void missingUntilCleared()
    {
        QFETCH(QString, rule);
        QFETCH(QString, path);
        QFETCH(bool, clearedByReset);
        QVERIFY(site->setMissing(rule, true));
        QCOMPARE(get(site->url(path)).status, 404);
        QVERIFY(clearedByReset ? site->reset() : site->setMissing(rule, false));
        QCOMPARE(get(site->url(path)).status, 200);
    }

    // `peak` is the highest number of transfers open at the same moment, not how many were made:
    // three in a row still give 1.
    void transfersInFlight_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("together");
        QTest::addColumn<int>("peak");
        QTest::newRow("two of one file at once")
            << QStringLiteral("/plain.mp4") << QStringList{QStringLiteral("/plain.mp4"), QStringLiteral("/plain.mp4")}
            << true << 2;
        QTest::newRow("three under one folder at once")
            << QStringLiteral("/dash/")
            << QStringList{QStringLiteral("/dash/init-stream0.m4s"), QStringLiteral("/dash/init-stream1.m4s"),
                           QStringLiteral("/dash/low.mpd")}
            << true << 3;
        QTest::newRow("pages made per request at once")
            << QStringLiteral("/entry/") << QStringList{QStringLiteral("/entry/1.html"), QStringLiteral("/entry/2.html")}
            << true << 2;
        QTest::newRow("one after the other, one at a time")
            << QStringLiteral("/plain.mp4")
            << QStringList{QStringLiteral("/plain.mp4"), QStringLiteral("/plain.mp4"), QStringLiteral("/plain.mp4")}
            << false << 1;
    }

    void transfersInFlight()
    {
        QFETCH(QString, rule);
        QFETCH(QStringList, paths);
        QFETCH(bool, together);
        QFETCH(int, peak);
        if (together) {
            // Without the hold, a small file could be done before the next request arrives, and
            // the peak would depend on timing.
            QVERIFY(site->hold(rule));
            QNetworkAccessManager manager;
            manager.setProxy(QNetworkProxy::NoProxy);
            std::vector<std::unique_ptr<QNetworkReply>> replies;
            for (const QString &path : paths)
                replies.emplace_back(manager.get(QNetworkRequest(QUrl(site->url(path)))));
            // The requests go out only while the event loop runs, which QTRY_COMPARE sees to.
            // Releasing before all have arrived could make the peak too low.
            QTRY_COMPARE(site->transfersInFlight(rule), int(paths.size()));
            QVERIFY(site->release(rule));
            QTRY_VERIFY(allFinished(replies));
        } else {
            for (const QString &path : paths)
                QCOMPARE(get(site->url(path)).status, 200);
        }
        // The current count falls back to zero while the peak stays. As nothing outside the rule
        // was fetched, the peak of the whole site must be the same.
        QCOMPARE(site->transfersInFlight(rule), 0);
        QCOMPARE(site->peakTransfers(rule), peak);
        QCOMPARE(site->peakTransfers(), peak);
    }

    // A connection counts for the path of its last request while it is
    // open, between keep-alive requests too, and no longer once the reader
    // has closed it.
    void countsOpenConnections()
    {
        const QString path = QStringLiteral("/thumb.jpg");
        QCOMPARE(site->openConnections(path), 0);
        // Held by pointer so that it can be destroyed in the middle of the test, which closes the
        // connection it keeps alive.
        auto manager = std::make_unique<QNetworkAccessManager>();
        manager->setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl(site->url(path)))));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(site->openConnections(path), 1);
        QCOMPARE(site->openConnections(), 1);
        QCOMPARE(site->openConnections(QStringLiteral("/plain.mp4")), 0);
        // The reply goes first, since the manager would delete it as its child.
        reply.reset();
        manager.reset();
        // The site learns of the closing a little later, so the count is polled.
        QTRY_COMPARE(site->openConnections(path), 0);
    }

    // The second argument of hold() is how many requests pass before the holding starts: page 1 is
    // answered at once and page 2 waits for release().
    void holdLetsTheFirstRequestsThrough()
    {
        const QString page = QStringLiteral("/paged/page");
        QVERIFY(site->hold(page, 1));
        QCOMPARE(get(site->url(page + QStringLiteral("?n=4&size=2&p=1"))).status, 200);
        QNetworkAccessManager manager;
        manager.setProxy(QNetworkProxy::NoProxy);
        std::unique_ptr<QNetworkReply> held(manager.get(QNetworkRequest(QUrl(site->url(page + QStringLiteral("?n=4&size=2&p=2"))))));
        // Waits until the request has reached the site; only then does an unfinished reply show
        // that it is being held and not just unsent.
        QTRY_COMPARE(site->transfersInFlight(page), 1);
        QVERIFY(!held->isFinished());
        QVERIFY(site->release(page));
        QTRY_VERIFY(held->isFinished());
        // Page 2 of four entries in twos starts with entry 3; the 17 characters reach up to the
        // closing quote of its id.
        QCOMPARE(held->readAll().left(17), QByteArray("[{\"id\": \"entry-3\""));
    }

    // The counts are exact, and requests to the site's own /_control/ address are not among them.
    void countsRequestsPerPath()
    {
        get(site->url(QStringLiteral("/thumb.jpg")));
        get(site->url(QStringLiteral("/thumb.jpg")));
        get(site->url(QStringLiteral("/audio.m4a")));
        QCOMPARE(site->requestCount(QStringLiteral("/thumb.jpg")), 2);
        QCOMPARE(site->requestCount(QStringLiteral("/audio.m4a")), 1);
        QCOMPARE(site->requestCount(QStringLiteral("/_control/count")), 0);
    }
};

// Runs without a GUI application object. The .moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestTestSite)
#include "tst_e2e_testsite.moc"
