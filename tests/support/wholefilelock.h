#pragma once
#include <QString>

// Locks the whole file at `path` (made if missing) exclusively for the rest
// of the process, as the engine locks its download archive: flock on Linux,
// LockFileEx over every byte on Windows.
bool lockWholeFile(const QString &path);

// Appends `line` as the engine adds a line to its archive: it takes the
// whole file's lock and lets go of it, and only then does its buffered line
// reach the file, as it closes it, `delayMicros` later.
bool appendAfterUnlock(const QString &path, const QByteArray &line, int delayMicros);
