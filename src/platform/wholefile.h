#pragma once
#include <QByteArray>
#include <QString>

class QFile;

// Replaces the file at `path` with `bytes` at once: written beside it,
// flushed to the disk and renamed over it, so that it holds either what it
// held or all of `bytes`, even when the machine stops in between. False,
// with the reason in `error`, when it cannot; the file is then as it was.
// The file beside is named `path`, `besideMark` and six characters.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr,
                    const QString &besideMark = QStringLiteral("."));

// Puts the file `from` in the place of `to` in one step, replacing what is
// there: `to` names the old file or the new one at every moment, never
// nothing. Both in one folder (one file system). False, with the reason in
// `error`, when it cannot; both files are then as they were.
bool replaceFile(const QString &from, const QString &to, QString *error = nullptr);

// Hands what `file` holds to the disk (fsync, FlushFileBuffers).
bool syncToDisk(QFile &file);
