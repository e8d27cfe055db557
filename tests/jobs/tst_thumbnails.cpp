/*
 * Runs thumbnail fetches from the window's image_url slot to the picture on the row's label, over
 * real HTTP on the local machine. A Row pastes an address to get a window with one row, starts an
 * image worker for it and waits for its end, after which the test looks at the label's pixmap.
 * Good pictures and error pages come from TestSite, odd or broken answers from CannedServer.
 * CannedServer answers in the test's own thread, so a test that waits for it must keep the event
 * loop running. The row counters are shared by all windows and must be reset before each case.
 */
#include "app/window.h"
#include "engine/mediaengine.h"
#include "support/testsite.h"
#include "support/windowdriver.h"
#include "workers/imagethread.h"
#include <QBuffer>
#include <QClipboard>
#include <QLabel>
#include <QNetworkProxy>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Rows are made by a paste whose analysis fails at once on a closed port.
const QString kAddress = QStringLiteral("http://127.0.0.1:9/watch?v=1");
// A marker that answer() compares with the stored reply; it is never sent.
const QByteArray kHang = "hang";

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// 300 x 100: red, green and blue thirds.
QImage threeBands()
{
    QImage image(300, 100, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int x = 0; x < 300; ++x)
        for (int y = 0; y < 100; ++y)
            image.setPixelColor(x, y, colours[x / 100]);
    return image;
}

// The caller ends each header line with its own line break, or passes none at all. Without a
// Content-Length the end of the body is marked by the closing connection.
QByteArray response(const QByteArray &status, const QByteArray &headers, const QByteArray &body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Connection: close\r\n\r\n" + body;
}

// A few answers our test site does not give: hostile bodies, a redirect and a
// server that never answers. Real HTTP over loopback, one response per connection.
class CannedServer : public QTcpServer {
public:
    QMap<QByteArray, QByteArray> routes;
    // Requests are counted by path, including unknown paths and ones that never get an answer.
    QMap<QByteArray, int> counts;

    CannedServer() { listen(QHostAddress::LocalHost); }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(QLatin1String(path));
    }

protected:
    // Takes the raw connection over from QTcpServer, so nextPendingConnection() has nothing to
    // return; each socket is served by the lambdas set up here.
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // The pointer serves just as a key here, as the socket is already being destroyed. It
        // clears what is left of a request that never became complete.
        connect(socket, &QObject::destroyed, this, [this, socket] { pending.remove(socket); });
    }

private:
    void answer(QTcpSocket *socket)
    {
        // A request may arrive in several pieces. They are gathered for each socket until the
        // blank line that ends the headers, and nothing is answered before that.
        QByteArray &request = pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The request line reads "GET /path HTTP/1.1", so the second word is the path. It is
        // copied out before pending.remove, which ends the life of the request reference.
        const QByteArray path = request.split(' ').value(1);
        // A later socket may be made at this one's address: it must not
        // find this request waiting for it.
        pending.remove(socket);
        // Counted before the hang check, so a test can wait until a request that gets no answer
        // has arrived.
        ++counts[path];
        const QByteArray reply = routes.value(path, response("404 Not Found", "Content-Length: 0\r\n", ""));
        if (reply == kHang)
            return;
        socket->write(reply);
        // Closes after the written data has been sent, so a large body is not cut off.
        socket->disconnectFromHost();
    }
    QMap<QTcpSocket *, QByteArray> pending;
};

// A PNG of a few dozen bytes whose header declares 100000 x 100000.
QByteArray pictureBomb()
{
    // The CRC-32 that PNG requires, worked out bit by bit. 0 - (value & 1) is all ones when the
    // low bit is set and 0 otherwise, so the polynomial is applied just for set bits.
    auto crc = [](const QByteArray &data) {
        quint32 value = 0xFFFFFFFFu;
        for (char c : data) {
            value ^= quint8(c);
            for (int bit = 0; bit < 8; ++bit)
                value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
        }
        return ~value;
    };
    auto be32 = [](quint32 v) {
        return QByteArray(1, char(v >> 24)) + char(v >> 16) + char(v >> 8) + char(v);
    };
    // The length counts the data alone, while the checksum covers the type and the data. The
    // checksums have to be right, or a decoder could refuse the file for them before the declared
    // size matters.
    auto chunk = [&](const QByteArray &type, const QByteArray &data) {
        return be32(quint32(data.size())) + type + data + be32(crc(type + data));
    };
    const QByteArray header = be32(100000) + be32(100000) + QByteArray::fromHex("0802000000");
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header)
        + chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", QByteArray());
}

// Lossy formats shift colours a little.
bool near(const QColor &a, const QColor &b)
{
    // Each channel may differ by up to 11, which still keeps pure red, green and blue well apart.
    return qAbs(a.red() - b.red()) < 12 && qAbs(a.green() - b.green()) < 12 && qAbs(a.blue() - b.blue()) < 12;
}

// A small JPEG whose frame header declares 16384 x 4096.
QByteArray declaredHugeJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes = encoded(image, "JPEG");
    // Finds the marker of the frame header. Two bytes of marker, two of length and one of sample
    // precision come before the height and width, hence the offset of 5. The picture data stays
    // that of 16 x 16.
    const int sof = bytes.indexOf(QByteArray::fromHex("ffc0"));
    bytes.replace(sof + 5, 4, QByteArray::fromHex("10004000")); // height 4096, width 16384
    return bytes;
}

int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort(); // closed again when the probe goes
}
} // namespace

class TestThumbnails : public QObject {
    Q_OBJECT
    TestSite *site = nullptr;
    CannedServer canned;
    QTemporaryDir files;

    // A window with one row, waiting for its thumbnail.
    struct Row {
        Window window;
        QLabel *label = nullptr;
        Row()
        {
            QApplication::clipboard()->setText(kAddress);
            window.pushButton->click();
            // The paste has just made the newest row, so its label is at globalRow - 1. value()
            // gives null if the label is not there.
            label = window.imageList.value(Window::globalRow - 1);
        }
        ~Row()
        {
            // Runs before the window member is destroyed, and gives each worker still in the pool
            // up to 30 seconds to end.
            for (QThread *worker : window.thread_pool)
                worker->wait(30000);
        }
        // Reads the shared counter, so it names this row just as long as no other row has been
        // made since.
        int number() const { return Window::globalRow; }
        // Starts a fetch of the row and waits until it has ended and its
        // report, if any, has been shown.
        void fetch(const QString &address)
        {
            window.image_url({number(), address});
            QThread *worker = window.thread_pool.value(QStringLiteral("thread_pool_image") + QString::number(number()));
            QVERIFY(worker);
            // Our canned server answers from this thread: keep its events going.
            QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
            // The worker has ended, but its report may still be queued for the window. Delivering
            // it here lets the caller check the label at once.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };

private slots:
    void initTestCase()
    {
        MediaEngine::startInterpreter();
        site = new TestSite;
        QVERIFY2(site->isRunning(), qPrintable(site->errorText()));
        QVERIFY(canned.isListening());
        const QByteArray wide = encoded(threeBands(), "PNG");
        canned.routes["/wide.png"] = response("200 OK", "Content-Type: image/png\r\nContent-Length: "
                                                  + QByteArray::number(wide.size()) + "\r\n", wide);
        canned.routes["/wide.webp"] = response("200 OK", "", encoded(threeBands(), "WEBP"));
        // The target is on the other server, so following it means opening a connection to a
        // different port.
        canned.routes["/redirect"] = response("302 Found", "Location: " + site->url("/thumb.jpg").toLatin1()
                                                  + "\r\nContent-Length: 0\r\n", "");
        // Just past the limit. One route declares the length, so the header already tells; the
        // other leaves it out, so the excess shows only as the bytes arrive.
        const QByteArray big(ImageThread::kMaxBody + 1024, 'x');
        canned.routes["/big-declared.jpg"] = response("200 OK", "Content-Length: "
                                                          + QByteArray::number(big.size()) + "\r\n", big);
        canned.routes["/big-streamed.jpg"] = response("200 OK", "", big);
        canned.routes["/bomb.png"] = response("200 OK", "", pictureBomb());
        canned.routes["/hang.jpg"] = kHang;
        QImage hd(1280, 720, QImage::Format_RGB32);
        hd.fill(Qt::red);
        canned.routes["/hd.jpg"] = response("200 OK", "", encoded(hd, "JPEG"));
        canned.routes["/declared-huge.jpg"] = response("200 OK", "", declaredHugeJpeg());
        canned.routes["/picture.bmp"] = response("200 OK", "", encoded(threeBands(), "BMP"));
        QVERIFY(files.isValid());
        // A good picture, so a failure to load it by a file address is not down to a missing or
        // broken file.
        threeBands().save(files.filePath(QStringLiteral("local.png")));
    }
    void cleanupTestCase() { delete site; }
    void init()
    {
        countRowsFromOne();
        // Clears the site's request counts, so tests can expect exact numbers. The canned server's
        // counts are not reset, and tests compare those with an earlier value.
        site->reset();
    }

    void proxyForPort_data()
    {
        QTest::addColumn<QVariant>("port"); // invalid: no port found
        QTest::addColumn<int>("type");      // -1: no usable proxy, the fetch ends
        QTest::addColumn<int>("proxyPort");
        QTest::newRow("no port goes direct") << QVariant() << int(QNetworkProxy::NoProxy) << 0;
        QTest::newRow("port 8888 is an HTTP proxy") << QVariant(QStringLiteral("8888"))
                                                    << int(QNetworkProxy::HttpProxy) << 8888;
        // An empty text is not the same as no port: it still means a proxy, on port 80.
        QTest::newRow("empty port is the scheme's default") << QVariant(QString()) << int(QNetworkProxy::HttpProxy) << 80;
        QTest::newRow("port with a space after it") << QVariant(QStringLiteral("1080 ")) << -1 << 0;
        QTest::newRow("port past 65535") << QVariant(QStringLiteral("70000")) << -1 << 0;
        // Put after a host and a colon, this text would turn both into user information before the
        // @ and make the second address the host. It must be refused, not used as a proxy
        // elsewhere.
        QTest::newRow("port that names another host") << QVariant(QStringLiteral("1@10.0.0.1:8080")) << -1 << 0;
    }
    void proxyForPort()
    {
        QFETCH(QVariant, port);
        QFETCH(int, type);
        QFETCH(int, proxyPort);
        // Keeps three inputs apart: an invalid variant means no port at all, while an empty string
        // and a filled one are both passed on as text.
        const std::optional<QString> text = port.isValid() ? std::optional<QString>(port.toString()) : std::nullopt;
        const std::optional<QNetworkProxy> proxy = ImageThread::proxyFor(text);
        QCOMPARE(proxy.has_value(), type != -1);
        if (!proxy)
            return;
        QCOMPARE(int(proxy->type()), type);
        if (type == QNetworkProxy::HttpProxy) {
            QCOMPARE(proxy->hostName(), QStringLiteral("127.0.0.1"));
            QCOMPARE(int(proxy->port()), proxyPort);
        }
    }

    void thumbnailFillsTheLabel()
    {
        Row row;
        QVERIFY(row.label);
        row.fetch(site->url(QStringLiteral("/thumb.jpg")));
        // Kept at the label's size, not the 160 x 90 of the picture.
        const QPixmap shown = shownPixmap(row.label);
        // The stored pixmap is measured in device pixels: at a ratio of 2 it would be 180 x 180
        // for the same label.
        QCOMPARE(shown.size(), QSize(90, 90) * row.label->devicePixelRatioF());
        QVERIFY(row.label->hasScaledContents());
        QCOMPARE(row.label->size(), QSize(90, 90));
        QCOMPARE(site->requestCount(QStringLiteral("/thumb.jpg")), 1);
    }

    void widePictureIsSqueezedNotCropped_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("png") << "/wide.png";
        QTest::newRow("webp without a declared length") << "/wide.webp";
    }
    void widePictureIsSqueezedNotCropped()
    {
        QFETCH(QString, path);
        Row row;
        row.fetch(canned.url(path.toLatin1().constData()));
        QCOMPARE(shownPixmap(row.label).size(), QSize(90, 90) * row.label->devicePixelRatioF());
        row.label->setGraphicsEffect(nullptr); // the shadow would tint the grab's edges
        const QImage grab = row.label->grab().toImage();
        QCOMPARE(grab.size(), QSize(90, 90));
        // Squeezing 300 columns into 90 leaves each band 30 wide, so x = 2, 45 and 87 fall in red,
        // green and blue. Cropping the middle square instead would leave green alone.
        for (int y : {2, 45, 87}) {
            QVERIFY(near(grab.pixelColor(2, y), Qt::red));
            QVERIFY(near(grab.pixelColor(45, y), Qt::green));
            QVERIFY(near(grab.pixelColor(87, y), Qt::blue));
        }
    }

    // The fetcher hands the window a picture already decoded at the label's
    // size in device pixels; the window decodes nothing.
    void pictureArrivesDecodedAtTheLabelSize_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("picture");
        QTest::newRow("1280x720 jpeg") << QByteArray("/hd.jpg") << true;
        QTest::newRow("small jpeg declaring 16384 x 4096") << QByteArray("/declared-huge.jpg") << false;
        QTest::newRow("bmp, no thumbnail format") << QByteArray("/picture.bmp") << false;
    }
    void pictureArrivesDecodedAtTheLabelSize()
    {
        QFETCH(QByteArray, path);
        QFETCH(bool, picture);
        Row row;
        row.window.image_url({row.number(), canned.url(path.constData())});
        QThread *worker = row.window.thread_pool.value(QStringLiteral("thread_pool_image") + QString::number(row.number()));
        QVERIFY(worker);
        // The canned server answers only once this thread runs its events again.
        QVariantList handed;
        // The direct connection runs the lambda in the worker's thread as the signal is sent.
        // handed is read only after the thread has finished, so the two threads do not use it at
        // the same time.
        connect(qobject_cast<ImageThread *>(worker), &ImageThread::imageThread_signal, this,
                [&handed](const QVariantList &values) { handed = values; }, Qt::DirectConnection);
        QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
        // A report comes for a refused picture too: its first value is then a null image, and the
        // label is left without a pixmap.
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed.at(0).userType(), int(QMetaType::QImage));
        const QImage image = handed.at(0).value<QImage>();
        QCOMPARE(image.isNull(), !picture);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(shownPixmap(row.label).isNull(), !picture);
        if (!picture)
            return;
        const qreal dpr = row.label->devicePixelRatioF();
        QCOMPARE(image.size(), QSize(90, 90) * dpr);
        // The image carries the label's ratio as well as the larger size, so it is drawn at 90 x
        // 90 without further scaling.
        QCOMPARE(image.devicePixelRatio(), dpr);
        QVERIFY(near(image.pixelColor(45, 45), Qt::red));
    }

    void redirectIsFollowed()
    {
        Row row;
        row.fetch(canned.url("/redirect"));
        QVERIFY(!shownPixmap(row.label).isNull());
        // Shows that the picture came from the redirect's target, requested once.
        QCOMPARE(site->requestCount(QStringLiteral("/thumb.jpg")), 1);
    }

    void failureLeavesThePlaceholder_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("cannedPath"); // requested from the canned server, if any
        QTest::newRow("unreachable server") << QStringLiteral("http://127.0.0.1:%1/t.jpg").arg(closedPort())
                                            << QByteArray();
        QTest::newRow("error page") << site->url(QStringLiteral("/no-such-thumb.jpg")) << QByteArray();
        QTest::newRow("oversized body, length declared") << canned.url("/big-declared.jpg")
                                                         << QByteArray("/big-declared.jpg");
        QTest::newRow("oversized body, length not declared") << canned.url("/big-streamed.jpg")
                                                             << QByteArray("/big-streamed.jpg");
        QTest::newRow("picture declaring 100000 x 100000") << canned.url("/bomb.png") << QByteArray("/bomb.png");
        QTest::newRow("file address") << QUrl::fromLocalFile(files.filePath(QStringLiteral("local.png"))).toString()
                                      << QByteArray();
        QTest::newRow("data address")
            << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(encoded(threeBands(), "PNG").toBase64())
            << QByteArray();
        QTest::newRow("absent address") << QString() << QByteArray();
        QTest::newRow("invalid address") << QStringLiteral("http://exa mple.com/%%") << QByteArray();
    }
    void failureLeavesThePlaceholder()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, cannedPath);
        const int before = canned.counts.value(cannedPath);
        Row row;
        row.fetch(address);
        // The placeholder comes from the style sheet and not from a pixmap, so a failed fetch
        // shows as no pixmap with the style still in place.
        QVERIFY(shownPixmap(row.label).isNull());
        QVERIFY(row.label->styleSheet().contains(QStringLiteral("itemimage.png")));
        // One more request than before shows that the fetch reached the server and failed on the
        // answer, not earlier.
        if (!cannedPath.isEmpty())
            QCOMPARE(canned.counts.value(cannedPath), before + 1);
    }

    // A row that already shows a picture: a failed fetch keeps it, while an
    // answer that is no picture (an error page) replaces it with an empty one.
    void laterFetchOverAPicture_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept"); // false: no picture of its own
        QTest::newRow("unreachable server keeps the picture")
            << QStringLiteral("http://127.0.0.1:%1/t.jpg").arg(closedPort()) << true;
        QTest::newRow("error page clears the picture") << site->url(QStringLiteral("/no-such-thumb.jpg")) << false;
    }
    void laterFetchOverAPicture()
    {
        QFETCH(QString, address);
        QFETCH(bool, kept);
        Row row;
        row.fetch(site->url(QStringLiteral("/thumb.jpg")));
        // Pixmaps are turned into images because those can be compared pixel by pixel.
        const QImage before = shownPixmap(row.label).toImage();
        QVERIFY(!before.isNull());
        row.fetch(address);
        const QPixmap shown = shownPixmap(row.label);
        QCOMPARE(shown.isNull(), !kept);
        if (kept)
            QCOMPARE(shown.toImage(), before);
        QVERIFY(row.label->styleSheet().contains(QStringLiteral("itemimage.png")));
    }

    void retryFetchesAgain()
    {
        Row row;
        row.fetch(site->url(QStringLiteral("/thumb.jpg")));
        const QImage first = shownPixmap(row.label).toImage();
        row.fetch(site->url(QStringLiteral("/thumb-wide.jpg")));
        const QImage wide = shownPixmap(row.label).toImage();
        // The two pictures must differ, or the return to the first one below would prove nothing.
        QVERIFY(!wide.isNull() && wide != first);
        row.fetch(site->url(QStringLiteral("/thumb.jpg")));
        QCOMPARE(shownPixmap(row.label).toImage(), first);
        // Two requests for the same address show that the second was fetched again, not answered
        // from a stored copy.
        QCOMPARE(site->requestCount(QStringLiteral("/thumb.jpg")), 2);
    }

    void hangingFetchEndsWithItsWindow()
    {
        // Becomes null when the worker object is deleted, so it can be checked after the window
        // that started it has gone.
        QPointer<QThread> worker;
        {
            auto *row = new Row;
            row->window.image_url({row->number(), canned.url("/hang.jpg")});
            worker = row->window.thread_pool.value(QStringLiteral("thread_pool_image") + QString::number(row->number()));
            QVERIFY(worker);
            // Waits until the request has reached the server, so the worker really is held by a
            // missing answer when the row is deleted.
            QTRY_VERIFY(canned.counts.value("/hang.jpg") > 0);
            delete row;
        }
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 10000);
    }

    void newerFetchWinsOverAHangingOne()
    {
        Row row;
        row.window.image_url({row.number(), canned.url("/hang.jpg")});
        // Must be read before the next fetch, which puts its own worker under the same key in the
        // pool.
        QPointer<QThread> hanging = row.window.thread_pool.value(QStringLiteral("thread_pool_image")
                                                                  + QString::number(row.number()));
        row.fetch(site->url(QStringLiteral("/thumb.jpg")));
        QVERIFY(!shownPixmap(row.label).isNull());
        // The replaced worker must be deleted as well, although its request never gets an answer.
        QTRY_VERIFY_WITH_TIMEOUT(hanging.isNull(), 10000);
    }
};

QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
