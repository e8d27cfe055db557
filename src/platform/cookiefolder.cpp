#include "platform/cookiefolder.h"

#include "desktop/runtimefolder.h"
#include "platform/kernellock.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

const char *const CookieFolder::kPrefix = "quillow-cookies-";
const char *const CookieFolder::kLockName = "running.lock";

namespace {
struct Own {
    std::mutex mutex;
    QString path;
    KernelLock lock;
};

Own &own()
{
    static auto *held = new Own; // never destroyed: the way out runs no destructors
    return *held;
}

// A folder of a copy that has ended, or one left half-made by it: removed
// with all it holds. The lock is held while its files go, so that no other
// start removes it at the same time.
bool removeIfEnded(const QString &folder, qint64 pid, qint64 self, bool (*mayBeRunning)(qint64))
{
    KernelLock lock;
    const KernelLock::Result result =
        lock.tryLock(folder + QLatin1Char('/') + QLatin1String(CookieFolder::kLockName), KernelLock::Mode::Exclusive, false);
    if (result == KernelLock::Result::Busy)
        return false;
    // No lock file: a folder of an older version (named at random), or one
    // whose maker has not yet locked it, which only a running maker can be.
    if (result == KernelLock::Result::Failed && pid > 0 && pid != self && mayBeRunning(pid))
        return false;
    return QDir(folder).removeRecursively();
}
} // namespace

QString CookieFolder::base()
{
    const QString runtime = RuntimeFolder::privateFolder();
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

int CookieFolder::sweep(const QString &base)
{
    int removed = 0;
    const qint64 self = ownPid();
    const QDir dir(base);
    const QStringList names = dir.entryList({QLatin1String(kPrefix) + QLatin1Char('*')},
                                            QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString folder = dir.filePath(name);
        // The temporary folder is shared: only real folders of this user.
        if (!RuntimeFolder::isPrivate(folder))
            continue;
        {
            std::lock_guard<std::mutex> guard(own().mutex);
            if (folder == own().path)
                continue;
        }
        bool numeric = false;
        const qint64 pid = name.mid(int(qstrlen(kPrefix))).toLongLong(&numeric);
        if (removeIfEnded(folder, numeric ? pid : 0, self, &CookieFolder::mayBeRunning))
            ++removed;
    }
    return removed;
}

QString CookieFolder::open()
{
    Own &held = own();
    {
        std::lock_guard<std::mutex> guard(held.mutex);
        if (!held.path.isEmpty())
            return held.path;
    }
    const QString where = base();
    sweep(where);
    if (QDir::cleanPath(where) != QDir::cleanPath(QDir::tempPath()))
        sweep(QDir::tempPath()); // where older versions and a missing runtime folder put them
    const QString folder = where + QLatin1Char('/') + QLatin1String(kPrefix) + QString::number(ownPid());
    if (!RuntimeFolder::makePrivate(folder))
        return QString();
    KernelLock lock;
    if (lock.tryLock(folder + QLatin1Char('/') + QLatin1String(kLockName), KernelLock::Mode::Exclusive, true)
        != KernelLock::Result::Locked) {
        QDir(folder).removeRecursively();
        return QString();
    }
    std::lock_guard<std::mutex> guard(held.mutex);
    held.path = folder;
    held.lock = std::move(lock);
    return folder;
}

void CookieFolder::removeOwn()
{
    Own &held = own();
    std::lock_guard<std::mutex> guard(held.mutex);
    if (held.path.isEmpty())
        return;
    // Unlocked first: Windows keeps a folder whose files are still open.
    held.lock.unlock();
    QDir(held.path).removeRecursively();
    held.path.clear();
}
