#include "engine/enginemarks.h"
#include "platform/kernellock.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace {
QMutex s_mutex;
// Never released before exit: the kernel lets go of them then.
std::vector<KernelLock> &marks()
{
    static auto *held = new std::vector<KernelLock>;
    return *held;
}
} // namespace

void EngineMarks::markBeforeLoading(const QList<EngineSource> &sources)
{
    const QMutexLocker lock(&s_mutex);
    for (const EngineSource &source : sources) {
        if (source.path.isEmpty() || !QFileInfo(source.path).isFile())
            continue;
        KernelLock mark;
        // A file that cannot be marked is still tried: it may load, and only
        // an update elsewhere could then take it away.
        if (mark.tryLock(source.path, KernelLock::Mode::Shared, false) == KernelLock::Result::Locked)
            marks().push_back(std::move(mark));
    }
}

void EngineMarks::keepOnly(const QString &loadedFrom)
{
    const QMutexLocker lock(&s_mutex);
    std::vector<KernelLock> &held = marks();
    for (auto it = held.begin(); it != held.end();) {
        if (it->path() == loadedFrom)
            ++it;
        else
            it = held.erase(it);
    }
}
