#pragma once
#include <QString>

// Whether only the folder's owner may list, enter or change it. False, with
// the reason in `why`, when it cannot be told on this platform.
bool ownerOnlyFolder(const QString &folder, bool *ownerOnly, QString *why);
