#pragma once
#include <QImageIOHandler>

// Reads and writes WebP images with libwebp, for the platforms whose Qt has
// no WebP plugin of its own (thumbnails of most video sites are WebP). Still
// images only; an animation is refused.
class WebpHandler : public QImageIOHandler {
public:
    static bool canRead(QIODevice *device);

    bool canRead() const override;
    bool read(QImage *image) override;
    bool write(const QImage &image) override; // lossy, at the quality asked for (75 when not)
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant &value) override;

private:
    int m_quality = -1;
};
