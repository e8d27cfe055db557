/*
 * Turns fetched bytes into a picture, or a null image on refusal. The format and the declared size
 * are checked before any pixel is decoded. The label functions build on that: one decodes straight
 * to device pixels, the other rescales a picture already decoded, and both mark the result with
 * the ratio.
 */
#include "workers/safeimage.h"
#include <QBuffer>
#include <QImageReader>

bool SafeImage::acceptableSize(const QSize &size)
{
    if (!size.isValid() || size.isEmpty())
        return false;
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        return false;
    // The sides can pass while the area fails: 16384x1024 is exactly the limit of 16777216 and
    // passes, 16384x1025 is refused.
    return qint64(size.width()) * size.height() <= kMaxPixels;
}

bool SafeImage::acceptableFormat(const QByteArray &format)
{
    const QByteArray name = format.toLower();
    return name == "jpeg" || name == "jpg" || name == "png" || name == "webp" || name == "gif";
}

QImage decodeThumbnail(const QByteArray &body, const QSize &scaledTo)
{
    if (body.isEmpty())
        return QImage();
    QByteArray data(body);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!SafeImage::acceptableFormat(reader.format()))
        return QImage();
    // A few bytes may declare a picture of gigabytes: look before decoding.
    // A format that cannot tell its size without decoding is refused too.
    if (!SafeImage::acceptableSize(reader.size()))
        return QImage();
    if (scaledTo.isValid() && !scaledTo.isEmpty())
        reader.setScaledSize(scaledTo);
    return reader.read();
}

QImage decodeForLabel(const QByteArray &body, const QSize &labelSize, qreal dpr)
{
    const qreal ratio = dpr > 0 ? dpr : 1.0;
    if (labelSize.isEmpty())
        return decodeThumbnail(body);
    // A 100x50 label at ratio 1.5 decodes to 150x75, which the ratio mark shows as 100x50 again.
    QImage image = decodeThumbnail(body, labelSize * ratio);
    if (!image.isNull())
        image.setDevicePixelRatio(ratio);
    return image;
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
