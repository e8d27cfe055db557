#pragma once
#include <QString>
#include <cstdint>

// A kernel lock on a file (flock on Linux, LockFileEx on Windows), shared or
// exclusive, held while this object holds it. The kernel lets go of it when
// its process ends in any way, kill -9 included, so a lock never outlives
// its holder and never goes stale by age; nor can it be mistaken for a live
// holder's when a new process gets the dead one's id. It never deletes its
// file: another holder could be waiting on the old one.
//
// On Windows the lock covers one byte far past the end of any real file, so
// that it leaves the file's bytes to everyone, and still conflicts with a
// lock over the whole file, as the engine takes on its download archive.
class KernelLock {
public:
    enum class Mode { Shared, Exclusive };
    // Busy: another holder (another copy of the program, another program)
    // has a lock that conflicts. Failed: the file could not be opened or
    // locked; errorString() says why.
    enum class Result { Locked, Busy, Failed };

    KernelLock() = default;
    ~KernelLock() { unlock(); }
    KernelLock(KernelLock &&other) noexcept;
    KernelLock &operator=(KernelLock &&other) noexcept;
    KernelLock(const KernelLock &) = delete;
    KernelLock &operator=(const KernelLock &) = delete;

    // Takes the lock without waiting; with `create`, makes a missing file
    // (private to the user) and never truncates one that is there.
    Result tryLock(const QString &path, Mode mode, bool create);
    bool isLocked() const { return m_handle != kNoHandle; }
    void unlock();
    QString path() const { return m_path; }
    // In fixed English whatever the system's language, and naming the file
    // alone: "cannot open jobs.json.lock: permission denied".
    QString errorString() const { return m_error; }

    // Deletes the file unless someone holds a lock on it, holding an
    // exclusive lock for the moment of the deletion so that nobody takes
    // one in between. False, and the file left, when it is locked.
    static bool removeUnlessLocked(const QString &path);

private:
    // What each system provides, in kernellock_unix.cpp and kernellock_win.cpp.
    using Handle = std::intptr_t;
    static constexpr Handle kNoHandle = -1;
    enum class Taken { Yes, Busy, No };
    // The open file, or kNoHandle with the system's reason.
    static Handle openFile(const QString &path, bool create, QString *reason);
    // Locks without waiting.
    static Taken lockFile(Handle handle, Mode mode, QString *reason);
    // Whether `path` still names the file the handle holds open.
    static bool sameFile(Handle handle, const QString &path);
    // Closing the handle lets go of its lock.
    static void closeFile(Handle handle);
    // Deletes the name; the caller holds the file's exclusive lock.
    static bool removeFile(const QString &path);

    QString m_path;
    QString m_error;
    Handle m_handle = kNoHandle;
};
