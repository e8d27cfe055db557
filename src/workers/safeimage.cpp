#include "workers/safeimage.h"

QImage decodeThumbnail(const QByteArray &body) { return QImage::fromData(body); }
