#pragma once
#include <QByteArray>
#include <QImage>

// Decodes an image from untrusted bytes; a null image when the data is not a
// JPEG, PNG, WebP or GIF picture or declares absurd dimensions. With a valid
// `scaledTo` the picture is decoded straight to that size, stretched: JPEG
// then never decodes its full size at all.
QImage decodeThumbnail(const QByteArray &body, const QSize &scaledTo = QSize());

// What a label of `labelSize` that stretches its picture over its whole area
// shows, at `dpr` device pixels per pixel, decoded from the fetched bytes:
// the label's size in device pixels, marked with that ratio.
QImage decodeForLabel(const QByteArray &body, const QSize &labelSize, qreal dpr);

// What such a label shows of an already decoded picture: scaled once,
// smoothly and without keeping the aspect ratio. A null image stays null.
QImage thumbnailForLabel(const QImage &image, const QSize &labelSize, qreal dpr);

namespace SafeImage {
// Largest side and area a thumbnail may declare before it is decoded. Real
// thumbnails are a few megapixels at most.
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 16LL * 1024 * 1024;
// Whether a picture of this declared size may be decoded.
bool acceptableSize(const QSize &size);
// Whether the reader's format (as it recognised it from the data) is one a
// site sends thumbnails in; the other decoders Qt has are never exposed to
// what a server sends.
bool acceptableFormat(const QByteArray &format);
} // namespace SafeImage
