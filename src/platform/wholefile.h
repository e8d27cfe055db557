#pragma once
#include <QByteArray>
#include <QString>

// Replaces the file at `path` with `bytes` at once: written beside it and
// renamed over it, so that it holds either what it held or all of `bytes`.
// False, with the reason in `error`, when it cannot; the file is then as it
// was. (QSaveFile alone, buffered, takes a write that fails at its close on
// a full disk for a success and puts an empty file in place.)
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Puts the file `from` in the place of `to` in one step, replacing what is
// there: `to` names the old file or the new one at every moment, never
// nothing. Both in one folder (one file system). False, with the reason in
// `error`, when it cannot; both files are then as they were.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);
