#pragma once
#include <QString>

// Makes a named pipe at `path` in the file system, which blocks whoever
// opens it for reading. False, with the reason, where the platform has none.
bool makePipeFile(const QString &path, QString *why);
