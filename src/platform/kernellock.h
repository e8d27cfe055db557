#pragma once
#include <QString>

// An exclusive lock that the operating system holds for this process on a
// file: it ends with the process, however the process ends, so no lock is
// ever left behind to be judged stale. What the file holds and who made it
// do not matter, and the file is never removed: removing it would let a
// later start lock a new file while a running copy still holds the old one.
class KernelLock {
public:
    explicit KernelLock(const QString &path);
    ~KernelLock(); // releases the lock
    KernelLock(const KernelLock &) = delete;
    KernelLock &operator=(const KernelLock &) = delete;

    // Takes the lock without waiting; false when another holder has it (or
    // the file cannot be opened).
    bool tryLock();
    void unlock();
    bool isLocked() const;

private:
    QString m_path;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
