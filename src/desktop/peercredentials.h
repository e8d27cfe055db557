#pragma once
#include <QtGlobal>

// Whether the process at the other end of the connected local socket
// `descriptor` runs as this process's user. True where the platform cannot tell.
bool peerIsThisUser(qintptr descriptor);
