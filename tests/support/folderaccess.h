#pragma once
#include <QString>

// Whether only the folder's owner may list, enter or change it. False, with
// the reason in `why`, when it cannot be told on this platform.
bool ownerOnlyFolder(const QString &folder, bool *ownerOnly, QString *why);

// Takes every permission on `file` from its owner, so that the owner can no
// longer open it. False, with the reason, where a test cannot do that.
bool shutOutOwner(const QString &file, QString *why);
