#include "app/dropshadow.h"
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>

CachedDropShadow::CachedDropShadow(qreal cornerRadius, QObject *parent)
    : QGraphicsDropShadowEffect(parent), m_cornerRadius(cornerRadius)
{
    setOffset(0, 0);
    setBlurRadius(50);
    setColor(QColor(200, 200, 200));
}

int CachedDropShadow::margin() const
{
    return int(std::ceil(blurRadius())) + 1;
}

QImage CachedDropShadow::shadowFor(const QSize &size)
{
    if (size == m_cachedFor && !m_cache.isNull())
        return m_cache;
    const int m = margin();
    QImage image(size.width() + 2 * m, size.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // Let Qt's own effect do the blur once, on the shape alone, so the result
    // looks exactly as if the widget carried that effect.
    QGraphicsScene scene;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), m_cornerRadius, m_cornerRadius);
    auto *item = scene.addPath(shape, Qt::NoPen, QBrush(Qt::white));
    auto *blur = new QGraphicsDropShadowEffect;
    blur->setOffset(offset());
    blur->setBlurRadius(blurRadius());
    blur->setColor(color());
    item->setGraphicsEffect(blur);
    const QRectF area(-m, -m, image.width(), image.height());
    scene.setSceneRect(area);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), area);
    painter.end();

    m_cache = image;
    m_cachedFor = size;
    return m_cache;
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
