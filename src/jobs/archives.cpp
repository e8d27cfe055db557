#include "jobs/archives.h"
#include "jobs/archiveindex.h"
#include "jobs/archiveworker.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>
#include <memory>

namespace {
// The last lines of a run, when another program holds the file at the end.
constexpr int kFinalWriteMs = 3000;
} // namespace

Archives::Archives(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<ArchiveIds>();
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { finish(kFinalWriteMs); });
}

Archives::~Archives()
{
    if (!m_thread)
        return;
    m_thread->quit();
    // A file call that never returns (a network folder gone away) keeps the
    // thread: then it is left to the end of the process, not waited for.
    if (!m_thread->wait(kFinalWriteMs)) {
        m_thread->setParent(nullptr);
        return;
    }
    qDeleteAll(m_workers);
}

ArchiveIndex *Archives::at(const QString &path)
{
    const QString key = QDir::cleanPath(path);
    ArchiveIndex *index = m_indexes.value(key);
    if (!index) {
        if (!m_thread) {
            m_thread = new QThread(this);
            m_thread->setObjectName(QStringLiteral("archives"));
            m_thread->start();
        }
        auto *worker = new ArchiveWorker(key);
        worker->moveToThread(m_thread);
        m_workers.append(worker);
        index = new ArchiveIndex(key, worker, this);
        m_indexes.insert(key, index);
    }
    index->refresh();
    return index;
}

bool Archives::finish(int ms)
{
    const QDeadlineTimer deadline(ms);
    auto finish = std::make_shared<ArchivesFinish>();
    for (ArchiveWorker *worker : std::as_const(m_workers))
        QMetaObject::invokeMethod(worker, [worker, deadline, finish] { worker->finish(deadline, finish); },
                                  Qt::QueuedConnection);
    // A little longer than the workers' own bound: they end what they are at first.
    return finish->done.tryAcquire(int(m_workers.size()), int(deadline.remainingTime()) + 500)
           && finish->unwritten.loadAcquire() == 0;
}
