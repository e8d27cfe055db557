/*
 * Checks that thumbnails are decoded only when their format and declared size are acceptable, and
 * that they are scaled to what a label shows. Helpers build the input in memory: ordinary pictures
 * through Qt's own writers, and tiny PNG, JPEG and GIF bodies whose headers declare huge sizes.
 * The tests feed these to decodeThumbnail and decodeForLabel, where a null image means refusal. A
 * separate test confirms that Qt reads the declared sizes from the crafted bodies, so a refusal is
 * not merely a parse failure.
 */
#include "workers/safeimage.h"
#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <QtTest>

namespace {
// The whole picture has one colour, so a test can check the centre pixel after any scaling. If Qt
// has no writer for the format, the returned array stays empty.
QByteArray encoded(const QSize &size, const char *format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : data) {
        // The cast stops sign extension: where char is signed, a byte such as 0x89 would otherwise
        // also flip the upper 24 bits.
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero when it is not, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray be32(quint32 value)
{
    QByteArray bytes(4, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length field counts the data only, while the checksum covers type and data. An empty chunk
// such as IEND still gets a length of 0 and a checksum.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

// A PNG of a few dozen bytes whose header declares the given size.
QByteArray declaredPng(quint32 width, quint32 height)
{
    // PNG stores width before height, each as four big-endian bytes; 100000 becomes 00 01 86 a0.
    QByteArray header = be32(width) + be32(height);
    header += QByteArray::fromHex("0802000000"); // 8-bit RGB, no interlace
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header)
        + pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + pngChunk("IEND", QByteArray());
}

// A small JPEG whose frame header declares the given size: a real 16 x 16
// picture with its SOF0 dimensions rewritten.
QByteArray declaredJpeg(quint16 width, quint16 height)
{
    QByteArray bytes = encoded({16, 16}, "JPEG");
    // Searches for the baseline frame marker. If the encoder wrote another frame type there is
    // nothing to patch, and the function returns an empty array.
    const int sof = bytes.indexOf(QByteArray::fromHex("ffc0"));
    if (sof < 0)
        return QByteArray();
    // After the marker come two length bytes and one precision byte, so height starts at offset 5
    // and width at 7. JPEG stores height first.
    qToBigEndian(height, bytes.data() + sof + 5);
    qToBigEndian(width, bytes.data() + sof + 7);
    return bytes;
}

QByteArray le16(quint16 value)
{
    QByteArray bytes(2, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A GIF whose logical screen and only frame declare the given size; one
// pixel of image data, so only a 1 x 1 one is a whole picture.
QByteArray declaredGif(quint16 width, quint16 height)
{
    // GIF numbers are little-endian, so a side of 1 is 01 00. The same four bytes serve the
    // logical screen and the frame, which keeps the two consistent.
    const QByteArray size = le16(width) + le16(height);
    return QByteArray("GIF89a") + size + QByteArray::fromHex("800000") + QByteArray::fromHex("000000ffffff")
        + QByteArray::fromHex("2c00000000") + size + QByteArray::fromHex("00") + QByteArray::fromHex("02024401003b");
}
} // namespace

class TestSafeImage : public QObject {
    Q_OBJECT
private slots:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size"); // invalid: no picture
        QTest::newRow("jpeg thumbnail") << encoded({160, 90}, "JPEG") << QSize(160, 90);
        QTest::newRow("png thumbnail") << encoded({120, 120}, "PNG") << QSize(120, 120);
        QTest::newRow("webp thumbnail") << encoded({64, 36}, "WEBP") << QSize(64, 36);
        QTest::newRow("gif thumbnail") << declaredGif(1, 1) << QSize(1, 1);
        QTest::newRow("largest side allowed") << encoded({16384, 4}, "PNG") << QSize(16384, 4);
        QTest::newRow("html error page") << QByteArray("<html><body>404 Not Found</body></html>") << QSize();
        QTest::newRow("empty body") << QByteArray() << QSize();
        QTest::newRow("png declaring 100000 x 100000") << declaredPng(100000, 100000) << QSize();
        QTest::newRow("png declaring a side past 16384") << declaredPng(16385, 1) << QSize();
        QTest::newRow("gif declaring 65535 x 65535") << declaredGif(65535, 65535) << QSize();
        // Neither side exceeds 16384, so only the limit on the pixel count can refuse this one:
        // 16384 * 4096 is four times 4096 * 4096.
        QTest::newRow("small jpeg declaring 16384 x 4096") << declaredJpeg(16384, 4096) << QSize();
        // The last three rows are small, well-formed pictures, refused for their format and not
        // for their size.
        QTest::newRow("bmp picture") << encoded({16, 16}, "BMP") << QSize();
        QTest::newRow("ppm picture") << encoded({16, 16}, "PPM") << QSize();
        QTest::newRow("xpm picture") << encoded({16, 16}, "XPM") << QSize();
    }
    void decodes()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        const QImage image = decodeThumbnail(body);
        // A default QSize is -1 x -1 and so invalid; the rows use it to say that a null image is
        // expected.
        QCOMPARE(image.isNull(), !size.isValid());
        if (size.isValid())
            QCOMPARE(image.size(), size);
    }

    void acceptableSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ordinary thumbnail") << QSize(1280, 720) << true;
        QTest::newRow("16 megapixels exactly") << QSize(4096, 4096) << true;
        // 4096 * 4097 = 16781312, just above the limit of 4096 * 4096 = 16777216.
        QTest::newRow("one row past 16 megapixels") << QSize(4096, 4097) << false;
        QTest::newRow("16384 x 4096") << QSize(16384, 4096) << false;
        QTest::newRow("side past 16384") << QSize(16385, 1) << false;
        QTest::newRow("tall side past 16384") << QSize(1, 16385) << false;
        QTest::newRow("unknown size") << QSize() << false;
        // QSize(0, 0) counts as valid in Qt, so a check with isValid() alone would let it through.
        QTest::newRow("empty") << QSize(0, 0) << false;
    }
    void acceptableSize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, accepted);
        QCOMPARE(SafeImage::acceptableSize(size), accepted);
    }

    // Decoded straight to what the label shows, in device pixels.
    void decodesAtTheLabelSize_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("1280x720 jpeg on an ordinary screen") << encoded({1280, 720}, "JPEG") << 1.0 << QSize(90, 90);
        QTest::newRow("1280x720 jpeg at twice the pixels") << encoded({1280, 720}, "JPEG") << 2.0 << QSize(180, 180);
        // 90 * 1.5 = 135 on both sides: the label's square decides the size and the picture's
        // proportions are ignored.
        QTest::newRow("640x90 png at one and a half") << encoded({640, 90}, "PNG") << 1.5 << QSize(135, 135);
        QTest::newRow("64x36 webp, smaller than the label") << encoded({64, 36}, "WEBP") << 1.0 << QSize(90, 90);
        QTest::newRow("small jpeg declaring 16384 x 4096") << declaredJpeg(16384, 4096) << 1.0 << QSize();
        QTest::newRow("bmp picture") << encoded({1280, 720}, "BMP") << 1.0 << QSize();
    }
    void decodesAtTheLabelSize()
    {
        QFETCH(QByteArray, body);
        QFETCH(qreal, dpr);
        QFETCH(QSize, kept);
        const QImage shown = decodeForLabel(body, QSize(90, 90), dpr);
        QCOMPARE(shown.isNull(), !kept.isValid());
        if (!kept.isValid())
            return;
        QCOMPARE(shown.size(), kept);
        QCOMPARE(shown.devicePixelRatio(), dpr);
        // The tolerance allows for lossy JPEG and WebP, which need not return exactly the 200 that
        // was painted.
        QVERIFY(qAbs(QColor(shown.pixel(kept.width() / 2, kept.height() / 2)).red() - 200) < 16);
    }

    void bombsAreRecognisedAsPictures()
    {
        // The declared JPEG must parse as a picture of that size, too.
        QByteArray jpeg = declaredJpeg(16384, 4096);
        QBuffer jpegBuffer(&jpeg);
        QImageReader jpegReader(&jpegBuffer);
        QCOMPARE(jpegReader.format(), QByteArray("jpeg"));
        QCOMPARE(jpegReader.size(), QSize(16384, 4096));
        // The crafted headers must really parse, or the refusal above proves nothing.
        QByteArray png = declaredPng(100000, 100000);
        // The buffer is not opened here because QImageReader opens a closed device itself. Its
        // size() needs the header only, so no huge image is allocated.
        QBuffer pngBuffer(&png);
        QCOMPARE(QImageReader(&pngBuffer).size(), QSize(100000, 100000));
        QByteArray gif = declaredGif(65535, 65535);
        QBuffer gifBuffer(&gif);
        QCOMPARE(QImageReader(&gifBuffer).size(), QSize(65535, 65535));
    }

    // A row keeps only what its label shows: the label's size in device pixels.
    void thumbnailForLabel_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("1280x720 on an ordinary screen") << QSize(1280, 720) << 1.0 << QSize(90, 90);
        QTest::newRow("1280x720 at twice the pixels") << QSize(1280, 720) << 2.0 << QSize(180, 180);
        QTest::newRow("640x90 at one and a half") << QSize(640, 90) << 1.5 << QSize(135, 135);
        QTest::newRow("smaller than the label") << QSize(40, 30) << 1.0 << QSize(90, 90);
        // A ratio of 0 is treated as 1.0, both for the pixel size and for the ratio set on the
        // result.
        QTest::newRow("no ratio known") << QSize(160, 90) << 0.0 << QSize(90, 90);
    }
    void thumbnailForLabel()
    {
        QFETCH(QSize, picture);
        QFETCH(qreal, dpr);
        QFETCH(QSize, kept);
        // Three upright bands: red, green, blue.
        QImage image(picture, QImage::Format_RGB32);
        // Integer division leaves the remainder to the blue band: for a width of 40 the bands are
        // 13, 13 and 14 pixels.
        const int third = picture.width() / 3;
        for (int x = 0; x < picture.width(); ++x)
            for (int y = 0; y < picture.height(); ++y)
                image.setPixel(x, y, x < third ? qRgb(255, 0, 0) : x < 2 * third ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        // The leading :: is needed because the test slot of the same name hides the free function.
        const QImage shown = ::thumbnailForLabel(image, QSize(90, 90), dpr);
        QCOMPARE(shown.size(), kept);
        QCOMPARE(shown.devicePixelRatio(), dpr > 0 ? dpr : 1.0);
        // Squeezed, not cropped: all three bands across the whole width.
        const int w = kept.width(), h = kept.height();
        // Rows near the top, middle and bottom would reveal empty margins; columns near both edges
        // would reveal a crop that lost red or blue.
        for (int y : {1, h / 2, h - 2}) {
            QCOMPARE(QColor(shown.pixel(1, y)).red() > 200 && QColor(shown.pixel(1, y)).green() < 60, true);
            QCOMPARE(QColor(shown.pixel(w / 2, y)).green() > 200, true);
            QCOMPARE(QColor(shown.pixel(w - 2, y)).blue() > 200 && QColor(shown.pixel(w - 2, y)).red() < 60, true);
        }
    }

    void nullPictureStaysNull()
    {
        QVERIFY(::thumbnailForLabel(QImage(), QSize(90, 90), 1.0).isNull());
    }
};

QTEST_MAIN(TestSafeImage)
#include "tst_safeimage.moc"
