/*
 * Holds a shared or exclusive lock on a file for as long as its handle stays open, through
 * LockFileEx on Windows and flock elsewhere. tryLock never waits for another holder: it opens the
 * file, asks for the lock, and then checks that the path still leads to the file it locked,
 * starting over if not. Closing the handle is the only way a lock is given up, so moves hand the
 * handle on and leave the source empty. removeUnlessLocked builds on tryLock to delete a file only
 * when nobody holds it.
 */
#include "platform/filelock.h"

#include <QFile>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
// A file renamed over the locked one, or deleted and made again, leaves the
// lock on a file nobody else opens: tried again a few times.
constexpr int kAttempts = 5;
} // namespace

// The assignment unlocks first, so the handle member must already have its empty value from the
// class; otherwise an arbitrary handle would be closed.
FileLock::FileLock(FileLock &&other) noexcept
{
    *this = std::move(other);
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    // Without this test, moving an object onto itself would release its own lock.
    if (this != &other) {
        unlock();
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
#ifdef Q_OS_WIN
        m_handle = std::exchange(other.m_handle, nullptr);
#else
        // The source is left at -1, so unlocking it later cannot close the descriptor that now
        // belongs here.
        m_fd = std::exchange(other.m_fd, -1);
#endif
    }
    return *this;
}

#ifdef Q_OS_WIN
namespace {
// Locks on Windows are mandatory: a range far past the end of the file
// leaves its bytes readable to everyone.
constexpr DWORD kRangeHigh = 0x40000000;
} // namespace

bool FileLock::isLocked() const
{
    return m_handle != nullptr;
}

void FileLock::closeHandle()
{
    if (m_handle)
        CloseHandle(m_handle);
    m_handle = nullptr;
}

void FileLock::unlock()
{
    closeHandle(); // closing the handle releases its locks
}

// Opens the path a second time, asking for no access rights because only the file's identity is
// needed. Volume serial number and file index together identify a file; a path that cannot be
// opened counts as changed.
bool FileLock::stillNamesPath() const
{
    HANDLE other = CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const bool same = GetFileInformationByHandle(m_handle, &a) && GetFileInformationByHandle(other, &b)
                      && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
                      && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

FileLock::Result FileLock::tryLock(const QString &path, Mode mode, bool create)
{
    unlock();
    m_path = path;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Sharing everything, deletion included, lets others read, replace or remove the file
        // while it is locked, which is why the identity check below is needed.
        HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            m_error = QStringLiteral("cannot open %1 (error %2)").arg(path).arg(GetLastError());
            return Result::Failed;
        }
        OVERLAPPED where = {};
        where.OffsetHigh = kRangeHigh;
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (!LockFileEx(handle, flags, 0, 1, 0, &where)) {
            // Read before CloseHandle, which may overwrite the last error.
            const DWORD error = GetLastError();
            CloseHandle(handle);
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
                return Result::Busy;
            m_error = QStringLiteral("cannot lock %1 (error %2)").arg(path).arg(error);
            return Result::Failed;
        }
        // Stored before the check, because stillNamesPath compares against m_handle.
        m_handle = handle;
        if (stillNamesPath())
            return Result::Locked;
        closeHandle();
    }
    m_error = QStringLiteral("%1 keeps being replaced").arg(path);
    return Result::Failed;
}

// True means the file is gone, also when it was never there; false means it is in use or could not
// be removed. Passing false for create avoids making a file merely to delete it.
bool FileLock::removeUnlessLocked(const QString &path)
{
    FileLock lock;
    if (lock.tryLock(path, Mode::Exclusive, false) != Result::Locked)
        return !QFile::exists(path);
    // Opened with FILE_SHARE_DELETE: the name goes now, the file when the
    // last handle closes.
    return DeleteFileW(reinterpret_cast<const wchar_t *>(path.utf16())) != 0;
}
#else

bool FileLock::isLocked() const
{
    return m_fd >= 0;
}

// Resetting to -1 makes a second call harmless; the number might meanwhile belong to another open
// file.
void FileLock::closeHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void FileLock::unlock()
{
    closeHandle(); // the last descriptor of the open file releases its flock
}

// Device and inode together identify a file. The descriptor gives those of the locked file, the
// path those of whatever bears the name now.
bool FileLock::stillNamesPath() const
{
    struct stat held, named;
    return ::fstat(m_fd, &held) == 0 && ::stat(QFile::encodeName(m_path).constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Busy means another holder has a conflicting lock and leaves m_error as it was; Failed sets it.
// O_CLOEXEC keeps programs started later from inheriting the descriptor, which would hold the lock
// beyond unlock.
FileLock::Result FileLock::tryLock(const QString &path, Mode mode, bool create)
{
    unlock();
    m_path = path;
    const QByteArray name = QFile::encodeName(path);
    // Suppose inode 10 is opened and locked, but inode 11 was renamed over the path in between:
    // the check fails, 10 is closed, and the next round opens 11.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Read-only is enough for flock, and lets a copy mark an engine file it may not write.
        const int fd = ::open(name.constData(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return Result::Failed;
        }
        // A signal can interrupt the call even though it does not wait, and that says nothing
        // about the lock, so it is asked again.
        int done;
        do
            done = ::flock(fd, (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB);
        while (done != 0 && errno == EINTR);
        if (done != 0) {
            // Saved first, because close may change errno.
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return Result::Busy;
            m_error = QStringLiteral("cannot lock %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
            return Result::Failed;
        }
        m_fd = fd;
        if (stillNamesPath())
            return Result::Locked;
        closeHandle();
    }
    m_error = QStringLiteral("%1 keeps being replaced").arg(path);
    return Result::Failed;
}

bool FileLock::removeUnlessLocked(const QString &path)
{
    FileLock lock;
    if (lock.tryLock(path, Mode::Exclusive, false) != Result::Locked)
        return !QFile::exists(path);
    // Unlinked while the lock is still held. Anyone who opened the old file and locks it
    // afterwards finds that the path no longer matches and tries again.
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}
#endif
