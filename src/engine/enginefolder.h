#pragma once
#include <QString>
#include <QStringList>

// The user's engine folder, "<data>/<application id>/engine":
//   yt-dlp-<version>  an engine release that passed its signature and import
//                     checks; nothing unchecked is ever given this name
//   current           one line: the file name of the engine to load
//   previous          one line: the one before it, kept to fall back on
//   deno (deno.exe)   a JavaScript runtime fetched by the update
//   deno.sha256sum    the sum of the deno release the update last looked at
//   update.lock       held by the update that runs; never deleted
// The pointers are plain files replaced atomically, since Windows has no
// symbolic links for ordinary users. A pointer that names anything but an
// engine file of this folder is ignored.
class EngineFolder {
public:
    explicit EngineFolder(const QString &path = defaultPath());
    static QString defaultPath();

    QString path() const { return m_path; }
    // Absolute path of the engine the pointer names, or empty when the
    // pointer is missing, malformed, or names a file that is gone.
    QString current() const;
    QString previous() const;
    // The version part of an engine file's name ("yt-dlp-2026.12.06" gives
    // "2026.12.06"), or empty when the name is not an engine file's.
    static QString versionOf(const QString &engineFile);
    static QString fileNameFor(const QString &version);

    // Moves a checked file into the folder as yt-dlp-<version>, makes the
    // current engine the previous one and the new one current, then deletes
    // engine files that are neither, except those named in keep and those a
    // running copy marks (EngineMarks): engines a copy still reads from. The
    // checked file should already be in this folder, so the move is a rename
    // on one file system. With currentFailed (the current engine failed its
    // check), the new one takes its place even at the same version, and the
    // previous one stays; unless a running copy marks the damaged one, which
    // then stays until no copy runs it, and the install fails.
    bool install(const QString &checkedFile, const QString &version, const QStringList &keep, QString *error,
                 bool currentFailed = false);

    // Creates the folder when needed, for this user alone (0700).
    bool makePrivate(QString *error) const;

    // Where a runtime of that name lives in the folder (deno: "deno", or
    // "deno.exe" on Windows); the file may not exist.
    QString runtimeFile(const QString &name) const;

private:
    QString pointed(const QString &pointer) const;
    bool writePointer(const QString &pointer, const QString &fileName, QString *error) const;

    QString m_path;
};
