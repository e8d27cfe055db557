#include "support/folderaccess.h"

bool ownerOnlyFolder(const QString &, bool *, QString *why)
{
    // A new folder takes the access list of the one it is made in; under the
    // user's profile that is the user's alone, and wine keeps no such lists.
    *why = QStringLiteral("on Windows a folder's access comes from the folder above it");
    return false;
}
