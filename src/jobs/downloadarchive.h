#pragma once
#include <QSet>
#include <QString>

// What was downloaded from lists, in the engine's own archive format: one
// line "<extractor> <id>" per entry, the extractor in lower case
// ("youtube dQw4w9WgXcQ"), so that a user's own archive file for the engine
// serves as well. Lines are compared after trimming; blank lines, CRLF line
// ends and a last line without its newline are all read.
class DownloadArchive {
public:
    explicit DownloadArchive(const QString &path);

    // Far more than any archive a person keeps; a larger file is not one.
    static constexpr qint64 kLargestArchive = 64 * 1024 * 1024;

    // The archive for downloads into `folder`: `configured` when it is not
    // empty, else "<userDataFolder()>/archives/<16 hex digits of the SHA-256
    // of the cleaned folder path>.txt".
    static QString pathFor(const QString &folder, const QString &configured);
    // "<extractor in lower case> <id>", as the engine writes it.
    static QString idOf(const QString &extractorKey, const QString &videoId);

    // The ids in the file; empty when there is none, or the file cannot be
    // read, is larger than kLargestArchive or is no regular file.
    QSet<QString> load() const;
    bool contains(const QString &id) const;
    // Adds the id's line unless the file holds it already. The file is
    // written anew beside itself and renamed over the old one, every other
    // line kept byte for byte, under a kernel lock on "<path>.lock" so that
    // two programs recording at once both keep their lines. Creates missing
    // folders (0700). False when nothing could be written, and for a file
    // that load() would not read: it is not replaced.
    bool record(const QString &id);

    QString path() const { return m_path; }

private:
    QString m_path;
};
