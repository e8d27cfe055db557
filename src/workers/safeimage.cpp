#include "workers/safeimage.h"
#include <QBuffer>
#include <QImageReader>

bool SafeImage::acceptableSize(const QSize &size)
{
    if (!size.isValid() || size.isEmpty())
        return false;
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        return false;
    return qint64(size.width()) * size.height() <= kMaxPixels;
}

QImage decodeThumbnail(const QByteArray &body)
{
    if (body.isEmpty())
        return QImage();
    QByteArray data(body);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A few bytes may declare a picture of gigabytes: look before decoding.
    // A format that cannot tell its size without decoding is refused too.
    if (!SafeImage::acceptableSize(reader.size()))
        return QImage();
    return reader.read();
}

QImage thumbnailForLabel(const QImage &image, const QSize &labelSize, qreal dpr)
{
    if (image.isNull() || labelSize.isEmpty())
        return image;
    const qreal ratio = dpr > 0 ? dpr : 1.0;
    QImage scaled = image.scaled(labelSize * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    return scaled;
}
