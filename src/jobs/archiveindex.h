#pragma once
#include "jobs/archiveids.h"
#include <QList>
#include <QObject>

class ArchiveWorker;

// What one download archive holds, for the GUI thread: read once, on the
// archives' own thread, as a set, and kept current. Asking it touches no
// file: it answers from what was read so far. This program's own lines
// count at once; they reach the file in the background, and wait there for
// as long as another program holds it. Lines that another program (the
// engine run by hand) adds are taken in when the file changes, at the next
// refresh(). Made by Archives, one for each archive file.
class ArchiveIndex : public QObject {
    Q_OBJECT
public:
    QString path() const { return m_path; }
    // Whether the file has been read once; until then contains() knows
    // only this run's own lines.
    bool isReady() const { return m_ready; }
    // A whole line ("generic entry-3"), or "? <id>" for an entry that names
    // no extractor: the id under any extractor.
    bool contains(const QString &archiveId) const;
    // Adds the line unless it is known; an id without its extractor
    // ("? <id>") is no line and is not added.
    void record(const QString &archiveId);
    // Takes in what was added to the file since it was last read, if its
    // size or time changed.
    void refresh();

signals:
    // The file has been read once.
    void ready();
    // Lines came from elsewhere (another program), after ready().
    void changed();

private:
    friend class Archives;
    ArchiveIndex(const QString &path, ArchiveWorker *worker, QObject *parent);
    void take(const ArchiveIds &ids, bool whole);

    QString m_path;
    ArchiveWorker *m_worker;
    bool m_ready = false;
    // As read; never changed here, so never copied here. Large additions
    // from elsewhere are sets of their own beside it, small ones go to m_added.
    QList<ArchiveIds> m_read;
    ArchiveIds m_added;
    ArchiveIds m_mine; // this run's own lines, read back or not
};
