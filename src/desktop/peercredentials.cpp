/*
 * On Unix systems, asks the kernel which user is at the socket's other end and compares it with
 * this process's effective user; a failed query counts as a mismatch.
 */
#include "desktop/peercredentials.h"
#if defined(Q_OS_LINUX)
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <sys/types.h>
#include <unistd.h>
#endif

bool peerIsThisUser(qintptr descriptor)
{
#if defined(Q_OS_LINUX)
    ucred peer {};
    // In and out: getsockopt reads the buffer's capacity from it, so it must be set before the
    // call.
    socklen_t size = sizeof(peer);
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (getpeereid(int(descriptor), &uid, &gid) != 0)
        return false;
    return uid == geteuid();
#else
    Q_UNUSED(descriptor);
    return true;
#endif
}
