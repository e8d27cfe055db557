#pragma once
#include <QByteArray>
#include <QImage>

// Decodes an image from untrusted bytes; a null image when the data is not
// an image or declares absurd dimensions.
QImage decodeThumbnail(const QByteArray &body);

// What a label of `labelSize` that stretches its picture over its whole area
// shows, at `dpr` device pixels per pixel: scaled once, smoothly and without
// keeping the aspect ratio, so a row keeps a label-sized picture instead of
// the full decoded thumbnail. A null image stays null.
QImage thumbnailForLabel(const QImage &image, const QSize &labelSize, qreal dpr);

namespace SafeImage {
// Largest side and area a thumbnail may declare before it is decoded.
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;
// Whether a picture of this declared size may be decoded.
bool acceptableSize(const QSize &size);
} // namespace SafeImage
