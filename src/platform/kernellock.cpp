#include "platform/kernellock.h"

#include <QFileInfo>
#include <utility>

namespace {
// A file renamed over the locked one, or deleted and made again, leaves the
// lock on a file nobody else opens: tried again a few times.
constexpr int kAttempts = 5;
} // namespace

KernelLock::KernelLock(KernelLock &&other) noexcept
{
    *this = std::move(other);
}

KernelLock &KernelLock::operator=(KernelLock &&other) noexcept
{
    if (this != &other) {
        unlock();
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_handle = std::exchange(other.m_handle, kNoHandle);
    }
    return *this;
}

void KernelLock::unlock()
{
    if (m_handle != kNoHandle)
        closeFile(m_handle);
    m_handle = kNoHandle;
}

KernelLock::Result KernelLock::tryLock(const QString &path, Mode mode, bool create)
{
    unlock();
    m_path = path;
    m_error.clear();
    const QString name = QFileInfo(path).fileName();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString reason;
        const Handle handle = openFile(path, create, &reason);
        if (handle == kNoHandle) {
            m_error = QStringLiteral("cannot open %1: %2").arg(name, reason);
            return Result::Failed;
        }
        const Taken taken = lockFile(handle, mode, &reason);
        if (taken != Taken::Yes) {
            closeFile(handle);
            if (taken == Taken::Busy)
                return Result::Busy;
            m_error = QStringLiteral("cannot lock %1: %2").arg(name, reason);
            return Result::Failed;
        }
        if (sameFile(handle, path)) {
            m_handle = handle;
            return Result::Locked;
        }
        closeFile(handle);
    }
    m_error = QStringLiteral("%1 keeps being replaced").arg(name);
    return Result::Failed;
}

bool KernelLock::removeUnlessLocked(const QString &path)
{
    KernelLock lock;
    if (lock.tryLock(path, Mode::Exclusive, false) != Result::Locked)
        return !QFileInfo::exists(path);
    return removeFile(path);
}
