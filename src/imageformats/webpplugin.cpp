/*
 * Tells Qt when the WebP handler applies, by format name or else by the device's first bytes, and
 * makes that handler.
 */
#include "imageformats/webpplugin.h"
#include "imageformats/webphandler.h"

QImageIOPlugin::Capabilities WebpPlugin::capabilities(QIODevice *device, const QByteArray &format) const
{
    if (format == "webp")
        return CanRead | CanWrite;
    // Another format's name, or no open device to look at, rules this plugin out.
    if (!format.isEmpty() || !device || !device->isOpen())
        return {};
    Capabilities can;
    if (device->isReadable() && WebpHandler::canRead(device))
        can |= CanRead;
    if (device->isWritable())
        can |= CanWrite;
    return can;
}

QImageIOHandler *WebpPlugin::create(QIODevice *device, const QByteArray &format) const
{
    auto *handler = new WebpHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray("webp") : format);
    return handler;
}
