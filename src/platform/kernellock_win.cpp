// The kernel lock on Windows: LockFileEx.
#include "platform/kernellock.h"

#include <windows.h>

namespace {
// Locks on Windows are mandatory: one byte far past the end of any file
// leaves the file's bytes readable and writable to everyone, yet conflicts
// with a lock over the whole file (the engine locks its archive from 0 to
// 2^63 - 1).
constexpr DWORD kRangeHigh = 0x40000000;

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// In fixed English: FormatMessage speaks the system's language.
QString reasonOf(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return QStringLiteral("permission denied");
    case ERROR_SHARING_VIOLATION:
        return QStringLiteral("in use by another program");
    case ERROR_FILE_NOT_FOUND:
        return QStringLiteral("no such file");
    case ERROR_PATH_NOT_FOUND:
        return QStringLiteral("no such folder");
    case ERROR_WRITE_PROTECT:
        return QStringLiteral("the disk is write-protected");
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return QStringLiteral("no space left on device");
    case ERROR_FILENAME_EXCED_RANGE:
        return QStringLiteral("file name too long");
    case ERROR_INVALID_NAME:
        return QStringLiteral("invalid file name");
    default:
        return QStringLiteral("error %1").arg(error);
    }
}
} // namespace

KernelLock::Handle KernelLock::openFile(const QString &path, bool create, QString *reason)
{
    // Every sharing allowed: the lock, not the open, keeps others out, and
    // a file a holder has open can still be renamed over or deleted.
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        *reason = reasonOf(GetLastError());
        return kNoHandle;
    }
    return reinterpret_cast<Handle>(handle);
}

KernelLock::Taken KernelLock::lockFile(Handle handle, Mode mode, QString *reason)
{
    OVERLAPPED where = {};
    where.OffsetHigh = kRangeHigh;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == Mode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(asHandle(handle), flags, 0, 1, 0, &where))
        return Taken::Yes;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        return Taken::Busy;
    *reason = reasonOf(error);
    return Taken::No;
}

bool KernelLock::sameFile(Handle handle, const QString &path)
{
    HANDLE other = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    if (other == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a, b;
    const bool same = GetFileInformationByHandle(asHandle(handle), &a) && GetFileInformationByHandle(other, &b)
                      && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
                      && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(other);
    return same;
}

void KernelLock::closeFile(Handle handle)
{
    CloseHandle(asHandle(handle)); // closing the handle lets go of its locks
}

bool KernelLock::removeFile(const QString &path)
{
    // The lock's handle allows deletion: the name goes now, the file when
    // the last handle closes.
    return DeleteFileW(reinterpret_cast<const wchar_t *>(path.utf16())) != 0;
}
