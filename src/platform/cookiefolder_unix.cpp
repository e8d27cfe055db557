#include "platform/cookiefolder.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

bool CookieFolder::mayBeRunning(qint64 pid)
{
    // EPERM: a process of another user has the id now, which is not ended.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

qint64 CookieFolder::ownPid()
{
    return qint64(::getpid());
}
