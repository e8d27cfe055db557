/*
 * Connects Qt's image reading and writing to libwebp through one RGBA pixel layout. Recognition
 * and the size query only peek at the device, so a later read() still gets the file from its
 * start; read() itself takes all remaining bytes and decodes them in one go. The quality set as an
 * option is merely stored, and is checked when write() uses it.
 */
#include "imageformats/webphandler.h"
#include <QImage>
#include <QSize>
#include <QVariant>
#include <webp/decode.h>
#include <webp/encode.h>

namespace {
// RIFF, the file's length, WEBP: the first twelve bytes of every WebP file.
bool isWebp(const QByteArray &head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

// What libwebp can tell from the start of the file, or nothing.
bool features(const QByteArray &bytes, WebPBitstreamFeatures *out)
{
    return WebPGetFeatures(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), out)
           == VP8_STATUS_OK;
}
} // namespace

bool WebpHandler::canRead(QIODevice *device)
{
    return device && isWebp(device->peek(12));
}

bool WebpHandler::canRead() const
{
    if (!canRead(device()))
        return false;
    setFormat("webp");
    return true;
}

bool WebpHandler::read(QImage *image)
{
    const QByteArray bytes = device()->readAll();
    WebPBitstreamFeatures info;
    // The pixel buffer is sized from these features, so they are checked before it is allocated;
    // on failure the caller's image is left untouched.
    if (!isWebp(bytes) || !features(bytes, &info) || info.has_animation || info.width <= 0 || info.height <= 0)
        return false;
    QImage decoded(info.width, info.height, QImage::Format_RGBA8888);
    if (decoded.isNull()) // too large to hold
        return false;
    // RGBA8888 has the byte order libwebp writes, and passing bytesPerLine as the stride lets it
    // decode straight into the image's own rows.
    if (!WebPDecodeRGBAInto(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), decoded.bits(),
                            size_t(decoded.sizeInBytes()), decoded.bytesPerLine()))
        return false;
    *image = info.has_alpha ? decoded : decoded.convertToFormat(QImage::Format_RGB32);
    return true;
}

bool WebpHandler::write(const QImage &image)
{
    if (image.isNull())
        return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    uint8_t *output = nullptr;
    // The initial -1 and values above 100 fall back to 75, while 0 is a valid quality and is kept.
    const float quality = m_quality >= 0 && m_quality <= 100 ? float(m_quality) : 75.0f;
    const size_t size = WebPEncodeRGBA(rgba.constBits(), rgba.width(), rgba.height(), rgba.bytesPerLine(), quality, &output);
    // A failed encoding returns size 0, and a short write counts as failure too. The buffer
    // belongs to libwebp's allocator, so WebPFree releases it on both paths.
    const bool written = size > 0 && device()->write(reinterpret_cast<const char *>(output), qint64(size)) == qint64(size);
    WebPFree(output);
    return written;
}

bool WebpHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == Quality;
}

void WebpHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == Quality)
        m_quality = value.toInt();
}

QVariant WebpHandler::option(ImageOption option) const
{
    if (option == Quality)
        return m_quality;
    if (option != Size)
        return QVariant();
    // The header is enough; the device is left where it was.
    WebPBitstreamFeatures info;
    if (!features(device()->peek(64 * 1024), &info))
        return QVariant();
    return QSize(info.width, info.height);
}
