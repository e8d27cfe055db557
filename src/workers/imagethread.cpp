#include "workers/imagethread.h"
#include "analysis/httpproxy.h"
#include "analysis/proxyport.h"
#include "workers/safeimage.h"
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <memory>

namespace {
// Collects a reply's body as it arrives and aborts the reply as soon as the
// body (or the size its headers declare) passes the limit.
class BodyReader {
public:
    BodyReader(QNetworkReply *reply, qint64 limit) : m_reply(reply), m_limit(limit)
    {
        m_connections[0] = QObject::connect(reply, &QNetworkReply::metaDataChanged, [this] { checkDeclared(); });
        m_connections[1] = QObject::connect(reply, &QIODevice::readyRead, [this] { take(); });
    }
    ~BodyReader() { detach(); }

    void detach()
    {
        for (const auto &connection : m_connections)
            QObject::disconnect(connection);
    }
    bool refused() const { return m_refused; }
    // The whole body, once the reply has finished; none when it was refused.
    std::optional<QByteArray> rest()
    {
        take();
        if (m_refused)
            return std::nullopt;
        return m_body;
    }

private:
    void checkDeclared()
    {
        const QVariant declared = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > m_limit)
            refuse();
    }
    void take()
    {
        if (m_refused)
            return;
        m_body += m_reply->read(m_limit + 1 - m_body.size());
        if (m_body.size() > m_limit)
            refuse();
    }
    void refuse()
    {
        m_refused = true;
        m_body.clear();
        m_reply->abort();
    }

    QNetworkReply *m_reply;
    qint64 m_limit;
    QByteArray m_body;
    bool m_refused = false;
    QMetaObject::Connection m_connections[2];
};
} // namespace

ImageThread::ImageThread(const QString &url, int localrow) : m_url(url), m_localrow(localrow) {}

void ImageThread::run() { imageDownload(); }

void ImageThread::setLabelSize(const QSize &size, qreal devicePixelRatio)
{
    m_labelSize = size;
    m_devicePixelRatio = devicePixelRatio;
}

bool ImageThread::fetchable(const QUrl &address)
{
    // Qt would also read file: and data: addresses; a thumbnail is only ever
    // fetched from a web server.
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::optional<QNetworkProxy> ImageThread::proxyFor(const std::optional<QString> &port)
{
    return httpProxyFor(port);
}

bool ImageThread::answered(QNetworkReply *reply)
{
    // Any HTTP status counts as an answer, error pages included; a failure
    // of the connection, the proxy or the transfer itself does not.
    const bool transportFailed = reply->error() != QNetworkReply::NoError
        && reply->error() < QNetworkReply::ContentAccessDenied;
    return !transportFailed && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

std::optional<QByteArray> ImageThread::fetch(QNetworkAccessManager &manager, const QUrl &address)
{
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    BodyReader reader(reply.get(), kMaxBody);

    // No time-out of our own: the loop ends with the reply, or when the
    // thread is told to quit (the window went away or the row fetches anew).
    QEventLoop loop;
    connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    reader.detach();
    if (!reply->isFinished() || reader.refused() || !answered(reply.get()))
        return std::nullopt; // an unfinished reply is aborted as it goes
    return reader.rest();
}

void ImageThread::imageDownload()
{
    // Tolerant parsing, as browsers do: the engine passes addresses with
    // blanks or "|" through unencoded, and they are still fetched.
    const QUrl address(m_url);
    if (!fetchable(address))
        return;
    const std::optional<QNetworkProxy> proxy = proxyFor(read_proxy_port());
    if (!proxy)
        return;
    // Made here so that it lives on this thread. The proxy is set on this
    // manager itself: Qt leaves loopback out of an application-wide proxy.
    QNetworkAccessManager manager;
    manager.setProxy(*proxy);
    const std::optional<QByteArray> body = fetch(manager, address);
    if (!body)
        return;
    // Decoded here, not on the GUI thread: a large picture would hold every
    // row still while it decodes, once per row that shows it.
    const QImage picture = decodeForLabel(*body, m_labelSize, m_devicePixelRatio);
    emit imageThread_signal(QVariantList{picture, m_localrow});
}
