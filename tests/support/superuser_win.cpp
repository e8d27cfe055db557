/*
 * Answers with a fixed false and asks the system nothing.
 */
#include "support/superuser.h"

bool runsAsSuperUser() { return false; }
