#pragma once
#include <QString>

// A kernel lock on a file (flock, or LockFileEx on Windows), shared or
// exclusive, held while this object lives. The kernel lets go of it when
// its process ends in any way, kill -9 included, so a lock never outlives
// its holder and never goes stale by age; nor can it be mistaken for a live
// holder's when a new process gets the dead one's id. The lock never deletes
// its file: another holder could be waiting on the old one.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };
    enum class Result { Locked, Busy, Failed };

    FileLock() = default;
    ~FileLock() { unlock(); }
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock without waiting. Busy: another holds one that
    // conflicts. Failed: the file cannot be opened (or created, with
    // `create`); errorString() says why.
    Result tryLock(const QString &path, Mode mode, bool create);
    bool isLocked() const;
    void unlock();
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Deletes the file unless someone holds a lock on it, taking an
    // exclusive lock for the moment of the deletion so that nobody takes
    // one in between. False, and the file left, when it is locked.
    static bool removeUnlessLocked(const QString &path);

private:
    bool stillNamesPath() const;
    void closeHandle();

    QString m_path;
    QString m_error;
#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
