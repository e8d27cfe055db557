#include "support/folderaccess.h"

bool ownerOnlyFolder(const QString &, bool *, QString *why)
{
    // A new folder takes the access list of the one it is made in; under the
    // user's profile that is the user's alone, and wine keeps no such lists.
    *why = QStringLiteral("on Windows a folder's access comes from the folder above it");
    return false;
}

bool shutOutOwner(const QString &, QString *why)
{
    // It takes an access list that denies the user, which wine does not keep.
    *why = QStringLiteral("on Windows only an access list keeps a file's owner out, and wine keeps none");
    return false;
}
