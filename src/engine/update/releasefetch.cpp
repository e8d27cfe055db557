/*
 * Downloads over HTTP and holds the caller until the transfer has ended, by running a local event
 * loop; other events of the thread are handled meanwhile. fetch() and fetchToFile() differ mainly
 * in the sink they hand to transfer(): one gathers the body in memory, the other writes and hashes
 * it. transfer() judges status, content, size and time, and turns a failure into one sentence. The
 * proxy is settled in the constructor, and without a usable one no request is sent.
 */
#include "engine/update/releasefetch.h"
#include "analysis/proxyport.h"
#include "analysis/httpproxy.h"
#include "buildsettings.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace {
bool fetchable(const QUrl &url)
{
    // Only web addresses: Qt would also read file: and data: ones.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// The last part of the path: "/a/latest" gives "latest". A path ending in a slash has none, so the
// whole address is shown, without any password.
QString nameOf(const QUrl &url)
{
    const QString name = url.fileName();
    return name.isEmpty() ? url.toDisplayString() : name;
}

// 1800 gives "30 minutes", 150 gives "150 seconds", and 60 stays "60 seconds", which avoids "1
// minutes".
QString durationText(int seconds)
{
    return seconds % 60 == 0 && seconds >= 120 ? QStringLiteral("%1 minutes").arg(seconds / 60)
                                               : QStringLiteral("%1 seconds").arg(seconds);
}

// Leading blanks and letter case do not matter. A start shorter than the marker cannot match.
bool looksLikeHtml(const QByteArray &start)
{
    const QByteArray head = start.left(512).trimmed().toLower();
    return head.startsWith("<!doctype html") || head.startsWith("<html") || head.startsWith("<head")
        || head.startsWith("<?xml") || head.startsWith("<body");
}
} // namespace

ReleaseFetch::ReleaseFetch() : ReleaseFetch(Deadlines()) {}

ReleaseFetch::ReleaseFetch(const Deadlines &deadlines) : m_deadlines(deadlines)
{
    // The proxy is set on this manager itself: Qt leaves loopback out of an
    // application-wide proxy.
    const std::optional<QString> port = read_proxy_port();
    // There is no falling back to a direct connection: the problem is kept here, and transfer()
    // returns it before asking for anything.
    const std::optional<QNetworkProxy> proxy = httpProxyFor(port);
    if (proxy)
        m_manager.setProxy(*proxy);
    else
        m_proxyProblem = QStringLiteral("the local proxy's port \"%1\" is not usable").arg(port.value_or(QString()));
}

// Needs the status and headers only, so checkStatus can call it before any body has come.
QString ReleaseFetch::httpFailure(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString host = reply->url().host();
    // Either status can have other causes; a remaining count of exactly 0 marks the rate limit.
    // The reset time is in seconds since 1970, so 1700000000 gives "until 2023-11-14 22:13 UTC".
    // One that is no number is left out.
    if ((status == 403 || status == 429) && reply->rawHeader("X-RateLimit-Remaining").trimmed() == "0") {
        bool ok = false;
        const qint64 reset = reply->rawHeader("X-RateLimit-Reset").trimmed().toLongLong(&ok);
        const QString when = ok ? QStringLiteral(" until %1 UTC").arg(QDateTime::fromSecsSinceEpoch(reset, Qt::UTC)
                                                                          .toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                                : QString();
        return QStringLiteral("%1 refuses more requests for now (rate limit reached%2)").arg(host, when);
    }
    return QStringLiteral("%1 answered %2 %3 for %4").arg(host).arg(status).arg(reason, nameOf(reply->url())).trimmed();
}

// The sink gets the body in order, in chunks of at most 1 MiB. It may have taken part of it before
// a failure, so callers must drop what they hold when this returns false.
bool ReleaseFetch::transfer(const QUrl &url, const QByteArray &accept, qint64 expectedSize, qint64 limit,
                            int deadlineSeconds, const Sink &sink, QString *error)
{
    auto failWith = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_proxyProblem)
        return failWith(*m_proxyProblem);
    if (!fetchable(url))
        return failWith(QStringLiteral("not a web address: %1").arg(url.toDisplayString()));
    const QString name = nameOf(url);
    // A known size replaces the limit. With 500 expected, a 501st byte is refused on arrival, and
    // a shorter body is caught at the end.
    const qint64 cap = expectedSize >= 0 ? expectedSize : limit;

    QNetworkRequest request(url);
    // Redirections are followed, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setRawHeader("Accept", accept);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Quillow/%1").arg(QLatin1String(BuildSettings::applicationVersion)));
    request.setTransferTimeout(kStallSeconds * 1000);
    std::unique_ptr<QNetworkReply> reply(m_manager.get(request));
    reply->setReadBufferSize(kReadBuffer);

    qint64 received = 0;
    bool checkedStart = false;
    QString refusal;
    // The first reason wins, and it is set before abort(), which finishes the reply and can bring
    // the other handlers in again.
    auto refuse = [&](const QString &why) {
        if (refusal.isEmpty())
            refusal = why;
        reply->abort();
    };
    auto take = [&] {
        if (!refusal.isEmpty())
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 300)
            return; // an error page: its body is not the file
        while (reply->bytesAvailable() > 0 && refusal.isEmpty()) {
            const QByteArray chunk = reply->read(qMin<qint64>(reply->bytesAvailable(), 1 << 20));
            if (!checkedStart) {
                checkedStart = true;
                const bool htmlType = reply->header(QNetworkRequest::ContentTypeHeader)
                                          .toString()
                                          .startsWith(QLatin1String("text/html"), Qt::CaseInsensitive);
                // Looked at once, on the first chunk. The release record is exempt; its body goes
                // to the JSON parser.
                if ((htmlType || looksLikeHtml(chunk)) && accept != "application/vnd.github+json")
                    return refuse(QStringLiteral("%1 sent an HTML page instead of %2").arg(url.host(), name));
            }
            // Counted before the sink sees it: with a cap of 1000 and 900 received, a chunk of 200
            // is refused whole and none of it is written.
            received += chunk.size();
            if (received > cap) {
                return refuse(expectedSize >= 0
                                  ? QStringLiteral("%1 is larger than the release record says (%2 bytes)")
                                        .arg(name)
                                        .arg(expectedSize)
                                  : QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(limit));
            }
            QString sinkError;
            if (!sink(chunk, &sinkError))
                return refuse(sinkError);
        }
    };
    // An error page is dropped as soon as its status is known: its body is
    // not the file, and nothing would read it. A redirection Qt follows
    // brings the next response's headers in its turn.
    auto checkStatus = [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // (The redirection's target is not known yet; its header is.)
        const bool followed = (status == 301 || status == 302 || status == 303 || status == 305 || status == 307
                               || status == 308)
                              && reply->hasRawHeader("Location");
        // A 304, or a 302 without a Location header, is therefore an error as well.
        if (status >= 300 && !followed && refusal.isEmpty())
            refuse(httpFailure(reply.get()));
    };
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, checkStatus);
    QObject::connect(reply.get(), &QIODevice::readyRead, take);
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The stall time-out ends a host that sends nothing; this one a host
    // that sends a byte now and then for ever.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&] {
        refuse(QStringLiteral("%1 did not arrive within %2").arg(name, durationText(deadlineSeconds)));
    });
    deadline.start(deadlineSeconds * 1000);
    // A reply that has already finished would not signal again, and the loop would not end.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    // Takes what was still buffered when the reply finished. It must come before the tests below,
    // as it may add to received or set a refusal.
    take();
    // The handlers refer to locals that are destroyed before the reply is, so none may be called
    // after this function returns.
    QObject::disconnect(reply.get(), nullptr, nullptr, nullptr);

    // Must be tested first: our own abort() also leaves OperationCanceledError, which would read
    // as a stall below. The status comes next because Qt reports HTTP errors as reply errors too,
    // and httpFailure() says more about them.
    if (!refusal.isEmpty())
        return failWith(refusal);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300)
        return failWith(httpFailure(reply.get()));
    // Refusals are gone by now, so a cancelled reply means that the transfer time-out struck.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        return failWith(QStringLiteral("%1 stalled: no data for %2 seconds").arg(name).arg(kStallSeconds));
    if (reply->error() != QNetworkReply::NoError) {
        // No status means that no response came at all.
        if (status == 0)
            return failWith(QStringLiteral("cannot reach %1: %2").arg(url.host(), reply->errorString()));
        return failWith(QStringLiteral("the transfer of %1 broke off after %2 bytes: %3")
                            .arg(name)
                            .arg(received)
                            .arg(reply->errorString()));
    }
    // A host that closes the connection early is seen either as an error
    // or, when the close wins the race with the last read, as a short body:
    // one cause, one sentence.
    if (expectedSize >= 0 && received != expectedSize) {
        return failWith(QStringLiteral("the transfer of %1 broke off after %2 of %3 bytes")
                            .arg(name)
                            .arg(received)
                            .arg(expectedSize));
    }
    return true;
}

// Returns the body only when complete; a partial one is dropped. An empty body is a success and
// differs from nullopt.
std::optional<QByteArray> ReleaseFetch::fetch(const QUrl &url, const QByteArray &accept, qint64 limit, QString *error)
{
    QByteArray body;
    const Sink sink = [&body](const QByteArray &chunk, QString *) {
        body += chunk;
        return true;
    };
    if (!transfer(url, accept, -1, limit, m_deadlines.smallSeconds, sink, error))
        return std::nullopt;
    return body;
}

// On failure *sha256 is left untouched, while `out` may already hold part of the file.
bool ReleaseFetch::fetchToFile(const QUrl &url, qint64 expectedSize, qint64 limit, QIODevice *out, QByteArray *sha256,
                               QString *error)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const Sink sink = [&](const QByteArray &chunk, QString *sinkError) {
        hash.addData(chunk);
        // A write that meets a full disk may first write part; the next one
        // then fails with the reason.
        for (qint64 done = 0; done < chunk.size();) {
            // If 600 of 1000 bytes are taken, the next turn offers the other 400. Zero counts as a
            // failure, since the loop would otherwise not advance.
            const qint64 written = out->write(chunk.constData() + done, chunk.size() - done);
            if (written <= 0) {
                *sinkError = QStringLiteral("cannot write the download: %1").arg(out->errorString());
                return false;
            }
            done += written;
        }
        return true;
    };
    if (!transfer(url, "application/octet-stream", expectedSize, limit, m_deadlines.fileSeconds, sink, error))
        return false;
    // Reached only after the sink has written the whole body, so the hash covers just what went
    // into `out`.
    if (sha256)
        *sha256 = hash.result().toHex();
    return true;
}
