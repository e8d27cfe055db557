#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>

// A file the engine update downloads into, in the engine folder itself so
// that making it current is a rename on one file system. Removed when it
// goes out of scope unless kept. Written unbuffered, so that a full disk is
// reported by the write that meets it, with the system's reason; closed for
// good once finished, so that it can be renamed (Windows) or run (a runtime).
class DownloadFile {
public:
    // Downloads carry this prefix; no engine file ever does.
    static const QString kPrefix;

    DownloadFile(const QString &folder, const QString &what);
    ~DownloadFile();
    DownloadFile(const DownloadFile &) = delete;
    DownloadFile &operator=(const DownloadFile &) = delete;

    // Creates it under a name no other file has.
    bool open(QString *error);
    QIODevice *device() { return &m_file; }
    QString fileName() const { return m_path; }
    // Writes it through to the disk and closes it: a pointer must never
    // name a file whose bytes a power cut could still take.
    bool finish(QString *error);
    QByteArray readAll() const;
    // Moved elsewhere under another name: not to be removed.
    void keep() { m_kept = true; }

private:
    QString m_folder;
    QString m_what;
    QString m_path;
    QFile m_file;
    bool m_kept = false;
};
