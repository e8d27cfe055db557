#pragma once
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <optional>

class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QUrl;

// Fetches one thumbnail with a single GET, through the local proxy when there
// is one, and decodes it here at the size its label shows.
class ImageThread : public QThread {
    Q_OBJECT
public:
    ImageThread(const QString &url, int localrow);
    void imageDownload();
    // The label the picture is for, set before the start: the picture is
    // decoded at its size in device pixels.
    void setLabelSize(const QSize &size, qreal devicePixelRatio);

    // A body past this size is refused and the fetch ends without a report.
    static constexpr qint64 kMaxBody = 32LL * 1024 * 1024;

    // The proxy the GET goes through for a proxy port, or none when the port
    // does not make a usable proxy address.
    static std::optional<QNetworkProxy> proxyFor(const std::optional<QString> &port);

signals:
    // [picture (QImage, null when the body is no picture it takes), row]
    void imageThread_signal(QVariantList values);

protected:
    void run() override;

private:
    static bool fetchable(const QUrl &address);
    static bool answered(QNetworkReply *reply);
    // The body of one GET, or none when it failed or was refused.
    static std::optional<QByteArray> fetch(QNetworkAccessManager &manager, const QUrl &address);

    QString m_url;
    int m_localrow;
    QSize m_labelSize;
    qreal m_devicePixelRatio = 1.0;
};
