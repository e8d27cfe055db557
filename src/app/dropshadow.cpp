#include "app/dropshadow.h"
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>
#include <cstring>

namespace {
struct ShadowKey {
    QSize size;
    qreal cornerRadius;
    qreal blurRadius;
    QPointF offset;
    QRgb color;
    bool operator==(const ShadowKey &o) const
    {
        return size == o.size && cornerRadius == o.cornerRadius && blurRadius == o.blurRadius && offset == o.offset
               && color == o.color;
    }
};
using HashValue = decltype(qHash(0)); // uint in Qt 5, size_t in Qt 6
HashValue qHash(const ShadowKey &k, HashValue seed = 0)
{
    return ::qHash(k.size.width(), seed) ^ ::qHash(k.size.height() * 131, seed) ^ ::qHash(k.color, seed)
           ^ ::qHash(int(k.cornerRadius * 16 + k.blurRadius * 1024), seed);
}

// Shadows are painted on the GUI thread only. Every row has the same size,
// so all rows share one image instead of holding one each.
QHash<ShadowKey, QImage> &sharedShadows()
{
    static QHash<ShadowKey, QImage> cache;
    return cache;
}
const int kMaxCachedShadows = 16; // sizes seen; a resized widget adds one each

// Index into a small image of `small` pixels for a position in one of
// `large` pixels: the ends map one to one, the middle to the small image's middle.
int stretchedIndex(int position, int large, int small)
{
    const int end = small / 2;
    if (position < end)
        return position;
    if (position >= large - (small - end - 1))
        return position - (large - small);
    return end;
}
} // namespace

CachedDropShadow::CachedDropShadow(qreal cornerRadius, QObject *parent)
    : QGraphicsDropShadowEffect(parent), m_cornerRadius(cornerRadius)
{
    setOffset(0, 0);
    setBlurRadius(50);
    setColor(QColor(200, 200, 200));
}

int CachedDropShadow::margin() const
{
    return marginFor(blurRadius());
}

int CachedDropShadow::marginFor(qreal blurRadius)
{
    return int(std::ceil(blurRadius)) + 1;
}

QImage CachedDropShadow::renderBlurred(const QSize &size, qreal cornerRadius, qreal blurRadius, const QPointF &offset,
                                       const QColor &color)
{
    const int m = marginFor(blurRadius);
    QImage image(size.width() + 2 * m, size.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // Let Qt's own effect do the blur, on the shape alone, so the result
    // looks exactly as if the widget carried that effect.
    QGraphicsScene scene;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), cornerRadius, cornerRadius);
    auto *item = scene.addPath(shape, Qt::NoPen, QBrush(Qt::white));
    auto *blur = new QGraphicsDropShadowEffect;
    blur->setOffset(offset);
    blur->setBlurRadius(blurRadius);
    blur->setColor(color);
    item->setGraphicsEffect(blur);
    const QRectF area(-m, -m, image.width(), image.height());
    scene.setSceneRect(area);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), area);
    painter.end();
    return image;
}

QImage CachedDropShadow::render(const QSize &size, qreal cornerRadius, qreal blurRadius, const QPointF &offset,
                                const QColor &color)
{
    // Along a straight edge, further than the blur reaches from any corner,
    // the shadow is the same at every point. So blur a smaller shape, whose
    // corners lie as far from its middle as the blur reaches, and stretch its
    // middle row and column. The blur works on a half-size copy of the
    // picture, so the smaller shape keeps the parity of the real one, and the
    // corners line up with the real shape's to the pixel.
    const int reach = int(std::ceil(3 * blurRadius + cornerRadius + std::abs(offset.x()) + std::abs(offset.y()))) + 2;
    auto smaller = [reach](int length) {
        return length <= 2 * reach + 1 ? length : 2 * reach + ((length - 2 * reach) % 2);
    };
    const QSize small(smaller(size.width()), smaller(size.height()));
    const QImage blurred = renderBlurred(small, cornerRadius, blurRadius, offset, color);
    if (small == size)
        return blurred;

    const int m = marginFor(blurRadius);
    const int width = size.width() + 2 * m;
    const int height = size.height() + 2 * m;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QVector<int> columns(width);
    for (int x = 0; x < width; ++x)
        columns[x] = stretchedIndex(x, width, blurred.width());
    for (int y = 0; y < height; ++y) {
        const auto *from = reinterpret_cast<const QRgb *>(blurred.constScanLine(stretchedIndex(y, height, blurred.height())));
        auto *to = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = from[columns[x]];
    }
    return image;
}

QImage CachedDropShadow::shadowFor(const QSize &size)
{
    const ShadowKey key{size, m_cornerRadius, blurRadius(), offset(), color().rgba()};
    QHash<ShadowKey, QImage> &cache = sharedShadows();
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    if (cache.size() >= kMaxCachedShadows)
        cache.clear();
    const QImage image = render(size, m_cornerRadius, blurRadius(), offset(), color());
    cache.insert(key, image);
    return image;
}

void CachedDropShadow::draw(QPainter *painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    const int m = margin();
    painter->drawImage(source.topLeft() - QPointF(m, m), shadowFor(source.size().toSize()));
    drawSource(painter);
}

CachedDropShadow *standardShadow(QWidget *owner, qreal cornerRadius)
{
    return new CachedDropShadow(cornerRadius, owner);
}
