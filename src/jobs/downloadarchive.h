#pragma once
#include "jobs/archiveids.h"
#include "platform/kernellock.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>

// The file of what was downloaded from lists, in the engine's own archive
// format: one line "<extractor> <id>" per entry, the extractor in lower case
// ("youtube dQw4w9WgXcQ"), so that a user's own archive file for the engine
// serves as well, and the engine and this program can keep one file
// together. Lines are compared after trimming; blank lines and CRLF line
// ends are read. A last line without its newline is a write cut short (a
// crash, a full disk): it is not read, and a line added after it goes on a
// line of its own.
//
// The file is read under a shared kernel lock on itself and added to under
// an exclusive one, as the engine does (flock on Linux, LockFileEx on
// Windows), and only ever appended to: a line another program adds while
// this one writes is never lost. One object keeps track of how far it has
// read, so that each read takes in only what was added since. Blocking
// file calls: for a worker thread.
class DownloadArchive {
public:
    enum class Status { Done, Busy, Failed };

    explicit DownloadArchive(const QString &path);

    // Far more than any archive a person keeps; a larger file is not one.
    static constexpr qint64 kLargestArchive = 64 * 1024 * 1024;

    // The archive for downloads into `folder`: `configured` when it is not
    // empty, else "<userDataFolder()>/archives/<16 hex digits of the SHA-256
    // of the cleaned folder path>.txt".
    static QString pathFor(const QString &folder, const QString &configured);
    // "<extractor in lower case> <id>", as the engine writes it.
    static QString idOf(const QString &extractorKey, const QString &videoId);

    // Adds to `ids` the lines not read before: every line at the first call,
    // and again (with `*whole` set: they replace what was read before) once
    // the file was replaced, cut short or removed; otherwise those added
    // since. Nothing is read while the file's size and time are unchanged.
    // Busy while another program writes it. Failed for a file that cannot
    // be read, is larger than kLargestArchive or is no regular file.
    Status read(ArchiveIds *ids, bool *whole);
    // Appends the id's line, first reading what others added (into `ids`,
    // with `*whole`, as read() does); not when that holds it already. The
    // caller knows what was read before. Creates the file and its missing
    // folders (0700). Busy while another program holds the file's lock;
    // Failed, and the file left as it was, when the line cannot be written
    // whole, or the id is none.
    Status record(const QString &id, ArchiveIds *ids, bool *whole);

    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

private:
    // Takes the file's lock without waiting: Done once held.
    Status take(KernelLock &lock, KernelLock::Mode mode, bool create);
    Status readLocked(ArchiveIds *ids, bool *whole);
    Status fail(const QString &error);

    QString m_path;
    QString m_error;
    qint64 m_read = 0;      // bytes read, up to the end of the last whole line
    QByteArray m_lastBytes;  // the last bytes read: a file written anew meanwhile has others there
    qint64 m_seenSize = -1; // the size and time the file had when last read
    QDateTime m_seenTime;
};
