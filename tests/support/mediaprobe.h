#pragma once
#include <QString>
#include <QStringList>

// The kinds of the streams in a media file as ffprobe reads them ("audio",
// "video"), sorted; empty when ffprobe cannot read the file at all.
QStringList streamKinds(const QString &file);
// The height of the file's first video stream; 0 when it has none.
int videoHeight(const QString &file);
