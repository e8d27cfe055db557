#pragma once
#include <QString>

// Locks the whole file at `path` (made if missing) exclusively for the rest
// of the process, as the engine locks its download archive: flock on Linux,
// LockFileEx over every byte on Windows.
bool lockWholeFile(const QString &path);
