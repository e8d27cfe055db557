#pragma once
#include <QProcess>
#include <QString>
#include <QUrlQuery>

// Our test video site (tests/site/testsite.py) on 127.0.0.1, started for one
// test and stopped with it. The control calls block for at most a few seconds.
class TestSite {
public:
    TestSite();
    ~TestSite();
    TestSite(const TestSite &) = delete;
    TestSite &operator=(const TestSite &) = delete;

    // False when the site did not come up; errorText() says why.
    bool isRunning() const { return m_port != 0; }
    QString errorText() const { return m_error; }
    int port() const { return m_port; }
    // The site's own process, which a benchmark leaves out of its figures.
    qint64 processId() const { return m_process.processId(); }
    // Absolute address of a path such as "/dash.html".
    QString url(const QString &path) const;

    // Control API (see tests/site/README.md). An empty path means every path.
    bool throttle(double bytesPerSecond, const QString &path = QString());
    bool limit(qint64 bytes, const QString &path = QString()); // -1 removes the limit
    bool setIdleTimeout(double seconds);
    int requestCount(const QString &path);
    // While on, P answers 404, pages made per request too.
    bool setMissing(const QString &path, bool missing);
    // While on, requests for P wait unanswered, but for the first
    // `letThrough` ones; they count as in flight while they wait.
    bool hold(const QString &path, int letThrough = 0);
    bool release(const QString &path);
    // Transfers of P in flight now, and the most at one time since the last
    // reset; -1 when the site does not answer.
    int transfersInFlight(const QString &path = QString());
    int peakTransfers(const QString &path = QString());
    // Connections open now whose last request was for P; -1 when the site
    // does not answer.
    int openConnections(const QString &path = QString());
    bool reset();
    // Raw control call; returns the body, or a null string on failure.
    QString control(const QString &command, const QUrlQuery &query = QUrlQuery());

private:
    int figure(const QString &command, const QString &path);

    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
