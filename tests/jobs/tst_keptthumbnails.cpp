// Rows brought back from the kept jobs fetch their thumbnails a few at a
// time: a long list must not open a thread and a connection per row at once.
#include "app/window.h"
#include "jobs/jobfile.h"
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A real picture encoded in memory: the test ends by checking for a pixmap with a width, so the
// body has to decode.
QByteArray pngBody()
{
    QImage image(16, 9, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Holds every request until released; counts the connections open at once.
class HoldingServer : public QTcpServer {
public:
    // `open` falls again when a connection ends, while `most` keeps its highest value and
    // `accepted` only grows. A short burst therefore still shows in `most` after it has passed.
    int open = 0;
    int most = 0;
    int accepted = 0;
    bool holding = true;

    // No port is given, so the system picks a free one; the test reads it back through
    // serverPort().
    HoldingServer() { listen(QHostAddress::LocalHost); }
    void release()
    {
        holding = false;
        for (QTcpSocket *socket : std::as_const(m_held))
            answer(socket);
        m_held.clear();
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        ++accepted;
        // Counted on connecting, before any request is read, so a connection that sends nothing
        // counts too.
        most = qMax(most, ++open);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --open;
            m_held.removeAll(socket);
            // Deleted later because this runs inside the socket's own signal.
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces. They are collected until the blank line that ends
            // the headers, and only then is it held or answered.
            m_requests[socket] += socket->readAll();
            if (!m_requests[socket].contains("\r\n\r\n"))
                return;
            if (holding)
                m_held.append(socket);
            else
                answer(socket);
        });
    }

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray body = pngBody();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\nConnection: close\r\n\r\n" + body);
        // Closes after the pending bytes are sent. With "Connection: close" each fetch needs a
        // connection of its own, so `accepted` counts fetches.
        socket->disconnectFromHost();
    }

    QList<QTcpSocket *> m_held;
    QMap<QTcpSocket *, QByteArray> m_requests;
};

KeptJob pausedJob(const QString &folder, int n, const QString &thumbnail)
{
    const QString address = QStringLiteral("http://127.0.0.1:9/watch?v=%1").arg(n);
    KeptJob job;
    job.address = address;
    job.choice = {folder, QStringLiteral("1"), address, 10.0, QStringLiteral("1.00MB"), QStringLiteral("UnKnown"), n,
                  false, QString(), QStringLiteral("0"), QString(), QStringLiteral("0"), QStringLiteral("0")};
    // The number is padded to two digits: 3 gives 2024-03-05-14-07-03. Each row thus has its own
    // template, directly in the folder the choice names.
    job.outputTemplate = folder + QStringLiteral("/2024-03-05-14-07-%1_%(title)s.%(ext)s").arg(n, 2, 10, QLatin1Char('0'));
    job.title = QStringLiteral("Kept %1").arg(n);
    job.bar = 30;
    job.thumbnail = thumbnail;
    return job;
}
} // namespace

class TestKeptThumbnails : public QObject {
    Q_OBJECT
private slots:
    void atMostThreeFetchesAtOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        HoldingServer server;
        QVERIFY(server.isListening());
        const int rows = 10;
        QList<KeptJob> jobs;
        for (int n = 1; n <= rows; ++n)
            jobs.append(pausedJob(dir.path(), n,
                                  QStringLiteral("http://127.0.0.1:%1/thumb/%2.png").arg(server.serverPort()).arg(n)));
        const QString file = dir.filePath(QStringLiteral("data/jobs.json"));
        QDir().mkpath(dir.filePath(QStringLiteral("data")));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(encodeJobs(jobs));
        out.close();

        Window w;
        w.keepJobs(file);
        QCOMPARE(w.url_list.size(), rows);
        // The server shares this thread, and the waiting macro runs the event loop that lets it
        // accept. A plain comparison would see no connection.
        QTRY_COMPARE_WITH_TIMEOUT(server.open, 3, 20000);
        QTest::qWait(500); // no fourth comes while three are held
        QCOMPARE(server.most, 3);
        QCOMPARE(server.accepted, 3);

        server.release();
        // Each finished fetch has to start the next waiting one. If that chain broke, the count
        // would stop short of ten.
        QTRY_COMPARE_WITH_TIMEOUT(server.accepted, rows, 30000);
        for (int n = 0; n < rows; ++n)
            QTRY_VERIFY_WITH_TIMEOUT(w.imageList.at(n)->pixmap(Qt::ReturnByValue).width() > 0, 20000);
        // Checked again at the end, because the limit must also hold while rows move up.
        QCOMPARE(server.most, 3);
    }
};

// The window and its pixmaps need a full GUI application, unlike the job file tests.
QTEST_MAIN(TestKeptThumbnails)
#include "tst_keptthumbnails.moc"
