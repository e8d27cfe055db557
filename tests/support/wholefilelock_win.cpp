/*
 * Does its locking with LockFileEx, which waits for another holder here, as the flag to fail at
 * once is not given. Both functions open the file with full sharing, so that others can open it
 * too and meet the lock itself.
 */
#include "support/wholefilelock.h"
#include <windows.h>
#include <chrono>
#include <thread>

bool lockWholeFile(const QString &path)
{
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // Zeroed, it puts the start of the range at byte 0; the two MAXDWORD halves of the length
    // reach past any real end, so bytes appended later are covered too.
    OVERLAPPED from{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from); // kept open until the process ends
}

bool appendAfterUnlock(const QString &path, const QByteArray &line, int delayMicros)
{
    HANDLE file = CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED from{};
    bool done = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &from)
                && UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &from);
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros));
    DWORD written = 0;
    // A write that stores fewer bytes than the line has counts as failed.
    done = done && WriteFile(file, line.constData(), DWORD(line.size()), &written, nullptr)
           && written == DWORD(line.size());
    CloseHandle(file);
    return done;
}
