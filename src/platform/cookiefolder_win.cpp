#include "platform/cookiefolder.h"

#include <windows.h>

bool CookieFolder::mayBeRunning(qint64 pid)
{
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

qint64 CookieFolder::ownPid()
{
    return qint64(GetCurrentProcessId());
}
