#pragma once
#include <QString>

// A small tmpfs, mounted for one test and unmounted with it: a full disk
// that a test can make. Mounting needs root; without it `mounted()` is
// false and `error()` says why.
class TmpfsMount {
public:
    TmpfsMount(const QString &folder, const QString &size);
    ~TmpfsMount();
    TmpfsMount(const TmpfsMount &) = delete;
    TmpfsMount &operator=(const TmpfsMount &) = delete;

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};
