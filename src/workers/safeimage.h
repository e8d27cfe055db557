#pragma once
#include <QByteArray>
#include <QImage>

// Decodes an image from untrusted bytes; a null image when the data is not
// an image or declares absurd dimensions.
QImage decodeThumbnail(const QByteArray &body);

namespace SafeImage {
// Largest side and area a thumbnail may declare before it is decoded.
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;
// Whether a picture of this declared size may be decoded.
bool acceptableSize(const QSize &size);
} // namespace SafeImage
