/*
 * Starts the Python test site as a child process, learns its port from the first line it prints,
 * and steers it over HTTP. The constructor blocks until the port or an error is known; on failure
 * the port stays 0, and control() then returns at once without sending anything. The command
 * methods build a query, hand it to control() and read the reply as "ok" or as a number.
 */
#include "support/testsite.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {
const int kStartTimeoutMs = 60000; // making the media with ffmpeg takes a few seconds
const int kControlTimeoutMs = 5000;
const char *const kPython = "/usr/bin/python3";

QString sitePath(const QString &path)
{
    return path.isEmpty() ? QStringLiteral("*") : path;
}
} // namespace

TestSite::TestSite()
{
    // Only the error stream is passed on to the test's own. Standard output must stay readable
    // here, as the port comes through it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QString::fromLatin1(kPython),
                    {QStringLiteral(QUILLOW_SUPPORT_SITE_SCRIPT), QStringLiteral("--lifetime"), QStringLiteral("900")});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start the test site: ") + m_process.errorString();
        return;
    }
    QDeadlineTimer deadline(kStartTimeoutMs);
    // Output may arrive in pieces, so the loop goes on until a whole line is there, the site has
    // ended or the time is up. At least 1 ms is passed in case the deadline runs out between the
    // check and the call.
    while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() == QProcess::Running)
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    if (!m_process.canReadLine()) {
        m_error = QStringLiteral("the test site printed no port");
        return;
    }
    bool ok = false;
    const int port = QString::fromLatin1(m_process.readLine()).trimmed().toInt(&ok);
    // Port 0 means "not running" to the rest of the class, so a printed 0 is refused like text
    // that is no number.
    if (ok && port > 0)
        m_port = port;
    else
        m_error = QStringLiteral("the test site printed no valid port");
}

TestSite::~TestSite()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the site stops when its input ends
    // A site still running after 3 seconds is killed, and the second wait lets QProcess see its
    // end before it is destroyed.
    if (!m_process.waitForFinished(3000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

QString TestSite::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

QString TestSite::control(const QString &command, const QUrlQuery &query)
{
    if (!m_port)
        return QString();
    QUrl address(url(QStringLiteral("/_control/") + command));
    address.setQuery(query);
    QNetworkAccessManager manager;
    // A proxy set for the application or the system must not get requests meant for 127.0.0.1.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply *reply = manager.get(QNetworkRequest(address));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kControlTimeoutMs, &loop, &QEventLoop::quit);
    // The loop ends with the reply or after 5 seconds, whichever comes first. The calling thread
    // keeps handling events meanwhile, so the test's other timers and slots can run inside a
    // control call.
    if (!reply->isFinished())
        loop.exec();
    // Stays null on a timeout or an error answer, so the callers that compare it with "ok" report
    // false.
    QString body;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        body = QString::fromUtf8(reply->readAll());
    reply->abort();
    delete reply;
    return body;
}

bool TestSite::throttle(double bytesPerSecond, const QString &path)
{
    QUrlQuery q;
    // Written without an exponent: 1500000 goes out as "1500000", where the default format would
    // give "1.5e+06".
    q.addQueryItem(QStringLiteral("rate"), QString::number(bytesPerSecond, 'f', 0));
    q.addQueryItem(QStringLiteral("path"), sitePath(path));
    return control(QStringLiteral("throttle"), q) == QLatin1String("ok");
}

bool TestSite::limit(qint64 bytes, const QString &path)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("bytes"), QString::number(bytes));
    q.addQueryItem(QStringLiteral("path"), sitePath(path));
    return control(QStringLiteral("limit"), q) == QLatin1String("ok");
}

bool TestSite::setIdleTimeout(double seconds)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("seconds"), QString::number(seconds));
    return control(QStringLiteral("idle"), q) == QLatin1String("ok");
}

int TestSite::requestCount(const QString &path)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("path"), path);
    // No answer counts as 0 here, unlike in figure(), which gives -1 for it.
    return control(QStringLiteral("count"), q).toInt();
}

bool TestSite::reset()
{
    return control(QStringLiteral("reset")) == QLatin1String("ok");
}

bool TestSite::setMissing(const QString &path, bool missing)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("path"), sitePath(path));
    q.addQueryItem(QStringLiteral("on"), missing ? QStringLiteral("1") : QStringLiteral("0"));
    return control(QStringLiteral("missing"), q) == QLatin1String("ok");
}

bool TestSite::hold(const QString &path, int letThrough)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("path"), sitePath(path));
    q.addQueryItem(QStringLiteral("after"), QString::number(letThrough));
    return control(QStringLiteral("hold"), q) == QLatin1String("ok");
}

bool TestSite::release(const QString &path)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("path"), sitePath(path));
    // The same command as in hold(), with "on" at 0 to lift it.
    q.addQueryItem(QStringLiteral("on"), QStringLiteral("0"));
    return control(QStringLiteral("hold"), q) == QLatin1String("ok");
}

int TestSite::transfersInFlight(const QString &path)
{
    return figure(QStringLiteral("inflight"), path);
}

int TestSite::peakTransfers(const QString &path)
{
    return figure(QStringLiteral("peak"), path);
}

int TestSite::openConnections(const QString &path)
{
    return figure(QStringLiteral("connections"), path);
}

// Keeps a real 0 apart from no answer: the body "0" gives 0, while an empty body does not parse
// and gives -1.
int TestSite::figure(const QString &command, const QString &path)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("path"), sitePath(path));
    bool ok = false;
    const int value = control(command, q).toInt(&ok);
    return ok ? value : -1;
}
