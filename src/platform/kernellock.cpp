#include "platform/kernellock.h"
#include <QFile>
#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

KernelLock::KernelLock(const QString &path) : m_path(path) {}

KernelLock::~KernelLock() { unlock(); }

#ifdef Q_OS_WIN
bool KernelLock::tryLock()
{
    if (m_handle)
        return true;
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(m_path.utf16()), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED whole{};
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        CloseHandle(handle);
        return false;
    }
    m_handle = handle;
    return true;
}

void KernelLock::unlock()
{
    if (!m_handle)
        return;
    CloseHandle(static_cast<HANDLE>(m_handle)); // closing releases the lock
    m_handle = nullptr;
}

bool KernelLock::isLocked() const { return m_handle != nullptr; }
#else
bool KernelLock::tryLock()
{
    if (m_fd >= 0)
        return true;
    // Never truncated: a lock file of an older version of the program may
    // still be there, and its contents mean nothing now.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // flock, not a record lock: a record lock would be dropped as soon as any
    // other descriptor of the file in this process is closed. Over NFS the
    // kernel maps it to the server's lock, which the other machine sees.
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void KernelLock::unlock()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // closing the only descriptor releases the lock
    m_fd = -1;
}

bool KernelLock::isLocked() const { return m_fd >= 0; }
#endif
