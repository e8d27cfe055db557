#pragma once
#include <QByteArray>
#include <QImage>

// Decodes an image from untrusted bytes; a null image when the data is not
// an image or declares absurd dimensions.
QImage decodeThumbnail(const QByteArray &body);
