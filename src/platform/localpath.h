#pragma once
#include <QString>

// Whether `folder` is an absolute path to a folder of this machine's own
// file system. On Windows that excludes another machine's share
// (\\host\share), a device path (\\?\..., \\.\...) and a drive without its
// root (C:x, which means "wherever C: was left").
bool isLocalAbsoluteFolder(const QString &folder);

// Whether `name` is the name of one file in a folder and nothing else. On
// Windows a colon would name a drive (C:x) or a hidden stream of the file.
bool isPlainFileName(const QString &name);
