#pragma once
#include <QString>

// The folder where this copy of the program keeps its private copies of the
// user's cookies: quillow-cookies-<pid> in the session's runtime folder (a
// per-user tmpfs, gone at log-out) or else in the private temporary folder,
// readable by this user alone. The process holds a kernel lock on a file in
// it for as long as it runs, so that a later start tells a folder left by a
// copy that was killed, and removes it, from one still in use.
class CookieFolder {
public:
    // Where the folders are made.
    static QString base();
    // Removes the folders of copies no longer running, then makes this
    // process's own and locks it; the same folder on every later call.
    // Empty when no private folder can be had.
    static QString open();
    // Removes this process's folder and everything in it. For the program's
    // way out, which runs no destructors.
    static void removeOwn();
    // Removes the folders under `base` whose process has ended, with all
    // they hold; returns how many.
    static int sweep(const QString &base);

    static const char *const kPrefix;
    static const char *const kLockName;

private:
    // False only when the process with this id has certainly ended.
    static bool mayBeRunning(qint64 pid);
    static qint64 ownPid();
};
