#pragma once
#include <QByteArray>
#include <QString>
#include <QThread>
#include <QVariantList>
#include <optional>

class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class QUrl;

// Fetches one thumbnail with a single GET, through the local proxy when there is one.
class ImageThread : public QThread {
    Q_OBJECT
public:
    ImageThread(const QString &url, int localrow);
    void imageDownload();

    // A body past this size is refused and the fetch ends without a report.
    static constexpr qint64 kMaxBody = 32LL * 1024 * 1024;

    // The proxy the GET goes through for a proxy port, or none when the port
    // does not make a usable proxy address.
    static std::optional<QNetworkProxy> proxyFor(const std::optional<QString> &port);

signals:
    void imageThread_signal(QVariantList values); // [body bytes, row]

protected:
    void run() override;

private:
    static bool fetchable(const QUrl &address);
    static bool answered(QNetworkReply *reply);
    // The body of one GET, or none when it failed or was refused.
    static std::optional<QByteArray> fetch(QNetworkAccessManager &manager, const QUrl &address);

    QString m_url;
    int m_localrow;
};
