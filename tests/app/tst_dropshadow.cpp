/*
 * Draws a shadow once with renderBlurred and once with render, and requires the two images to
 * match in every pixel. A second test asks two shadow objects on different widgets for the same
 * size and expects one shared image. The comparison goes through largestDifference, which reduces
 * two images to a single number that can be held against 0.
 */
#include "app/dropshadow.h"
#include <QWidget>
#include <QtTest>

namespace {
// The largest difference of any channel of any pixel; -1 for different sizes.
int largestDifference(const QImage &a, const QImage &b)
{
    // Also keeps the loops inside both images; -1 cannot pass for the 0 that the caller expects.
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reading a line as QRgb needs 32-bit pixels in both images.
        const auto *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            largest = std::max({largest, std::abs(qAlpha(pa[x]) - qAlpha(pb[x])), std::abs(qRed(pa[x]) - qRed(pb[x])),
                                std::abs(qGreen(pa[x]) - qGreen(pb[x])), std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
        }
    }
    return largest;
}
} // namespace

class TestDropShadow : public QObject {
    Q_OBJECT
private slots:
    void stretchedShadowLooksLikeTheWholeBlur_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("cornerRadius");
        QTest::newRow("job list") << QSize(1100, 580) << qreal(8);
        QTest::newRow("row panel") << QSize(1070, 120) << qreal(8);
        QTest::newRow("odd width and height") << QSize(1101, 581) << qreal(8);
        QTest::newRow("square corners") << QSize(700, 500) << qreal(0);
        QTest::newRow("thumbnail, too small to stretch") << QSize(90, 90) << qreal(8);
        QTest::newRow("one pixel longer than the blur needs") << QSize(330, 331) << qreal(8);
    }
    void stretchedShadowLooksLikeTheWholeBlur()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, cornerRadius);
        const QColor grey(200, 200, 200);
        const QImage whole = CachedDropShadow::renderBlurred(size, cornerRadius, 50, QPointF(0, 0), grey);
        const QImage stretched = CachedDropShadow::render(size, cornerRadius, 50, QPointF(0, 0), grey);
        QVERIFY(qAlpha(whole.pixel(whole.width() / 2, 20)) > 0); // there is a shadow to compare
        const int difference = largestDifference(whole, stretched);
        QCOMPARE(difference, 0); // to the pixel, not only to the eye
    }

    void widgetsOfOneSizeShareOneShadow()
    {
        QWidget a, b;
        CachedDropShadow first(8, &a), second(8, &b);
        const QImage one = first.shadowFor(QSize(828, 120));
        const QImage other = second.shadowFor(QSize(828, 120));
        // Equal keys mean shared pixel data; two images rendered apart would have different keys
        // even with equal pixels.
        QCOMPARE(one.cacheKey(), other.cacheKey());
        // One more pixel of height, 121 instead of 120, must give another image.
        QVERIFY(first.shadowFor(QSize(828, 121)).cacheKey() != one.cacheKey());
    }
};

QTEST_MAIN(TestDropShadow)
#include "tst_dropshadow.moc"
