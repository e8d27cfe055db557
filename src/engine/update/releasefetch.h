#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QIODevice;
class QNetworkReply;

// Fetches what the engine update needs over HTTP, on the calling thread,
// through the same local proxy as the downloads. Every failure comes back as
// one sentence for an "engine:" line: no network, an HTTP error (the release
// host's rate limit named as such), an HTML page where a file should be, a
// transfer cut short, a file larger than announced, a write that failed.
class ReleaseFetch {
public:
    // The longest a whole transfer may take, whatever trickles in: a small
    // body (the release record, a sums file), and a file.
    struct Deadlines {
        int smallSeconds = 2 * 60;
        int fileSeconds = 30 * 60;
    };

    ReleaseFetch();
    explicit ReleaseFetch(const Deadlines &deadlines);

    // A small body held in memory (the release record, a sums file), at most
    // `limit` bytes.
    std::optional<QByteArray> fetch(const QUrl &url, const QByteArray &accept, qint64 limit, QString *error);

    // Streams a file into `out`. With `expectedSize` >= 0 the body must be
    // exactly that long; otherwise at most `limit` bytes. Fills *sha256 with
    // the lower-case hex SHA-256 of what was written.
    bool fetchToFile(const QUrl &url, qint64 expectedSize, qint64 limit, QIODevice *out, QByteArray *sha256,
                     QString *error);

    // Seconds without a byte before a transfer is given up.
    static constexpr int kStallSeconds = 30;
    // What Qt's network thread may read ahead of us: without a bound it
    // takes in whatever a host sends while a size check waits its turn.
    static constexpr qint64 kReadBuffer = 4 * 1024 * 1024;

private:
    using Sink = std::function<bool(const QByteArray &chunk, QString *error)>;
    bool transfer(const QUrl &url, const QByteArray &accept, qint64 expectedSize, qint64 limit, int deadlineSeconds,
                  const Sink &sink, QString *error);
    static QString httpFailure(QNetworkReply *reply);

    Deadlines m_deadlines;
    QNetworkAccessManager m_manager;
    std::optional<QString> m_proxyProblem;
};
