/*
 * Goes by the effective user id, not the real one.
 */
#include "support/superuser.h"
#include <unistd.h>

bool runsAsSuperUser() { return geteuid() == 0; }
