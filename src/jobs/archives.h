#pragma once
#include <QHash>
#include <QObject>

class ArchiveIndex;
class ArchiveWorker;
class QThread;

// The download archives of a run, one ArchiveIndex for each file, all read
// and written on one thread of their own, so that no archive's file or lock
// is ever waited on by the GUI thread. What still waits to be written when
// the program ends gets a few seconds more.
class Archives : public QObject {
    Q_OBJECT
public:
    explicit Archives(QObject *parent = nullptr);
    ~Archives() override;

    // The archive at `path` (read in the background the first time), with
    // a refresh asked: what another program added is taken in soon after.
    ArchiveIndex *at(const QString &path);
    // Waits at most `ms` for what waits to be written; false when some
    // lines were not.
    bool finish(int ms);

private:
    QThread *m_thread = nullptr;
    QHash<QString, ArchiveIndex *> m_indexes;
    QList<ArchiveWorker *> m_workers;
};
