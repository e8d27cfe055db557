// The update's transfers against a host that answers badly, on 127.0.0.1:
// every transfer is bounded in what it takes in and in how long it takes.
#include "engine/update/releasefetch.h"
#include "support/releasehost.h"

#include <QBuffer>
#include <QtTest>

class TestReleaseFetch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void errorPageWithoutEndIsDropped();
    void tricklingFileMeetsItsDeadline();
    void redirectionIsFollowed();

private:
    QUrl misbehaving(const QString &how) const
    {
        return QUrl(m_host.folderUrl(QStringLiteral("misbehave")) + QLatin1Char('/') + how);
    }

    ReleaseHost m_host;
};

void TestReleaseFetch::initTestCase()
{
    QString error;
    QVERIFY2(m_host.start(&error), qPrintable(error));
}

void TestReleaseFetch::errorPageWithoutEndIsDropped()
{
    // Dropped as soon as its status is known: neither read nor left to
    // Qt's network thread, which would take it all in.
    ReleaseFetch fetch;
    QString error;
    QVERIFY(!fetch.fetch(misbehaving(QStringLiteral("endless-404")), "application/octet-stream", 1024 * 1024, &error));
    QCOMPARE(error, QStringLiteral("127.0.0.1 answered 404 Not Found for endless-404"));
    const qint64 sent = m_host.bytesSent(QStringLiteral("/misbehave/endless-404"));
    QVERIFY2(sent >= 0 && sent < 64LL * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes went out").arg(sent)));
}

void TestReleaseFetch::tricklingFileMeetsItsDeadline()
{
    // A byte now and then never stalls the transfer; its deadline ends it.
    ReleaseFetch fetch(ReleaseFetch::Deadlines{2, 2});
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString error;
    QVERIFY(!fetch.fetchToFile(misbehaving(QStringLiteral("trickle")), 1024 * 1024, 1024 * 1024, &out, nullptr, &error));
    QCOMPARE(error, QStringLiteral("trickle did not arrive within 2 seconds"));
}

void TestReleaseFetch::redirectionIsFollowed()
{
    // As the release hosts send their files: a redirection is no error page.
    ReleaseFetch fetch;
    QString error;
    const std::optional<QByteArray> body = fetch.fetch(misbehaving(QStringLiteral("redirect")), "application/octet-stream", 1024, &error);
    QVERIFY2(body, qPrintable(error));
    QCOMPARE(*body, QByteArray("a small file\n"));
}

QTEST_GUILESS_MAIN(TestReleaseFetch)
#include "tst_e2e_releasefetch.moc"
