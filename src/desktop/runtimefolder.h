#pragma once
#include <QString>

// A folder for this user's sockets that no other user can reach: the
// session's runtime folder when it is set, absolute and private, otherwise a
// 0700 folder of our own in the temporary folder. Shared or foreign-owned
// folders are never used; empty when no private folder can be had.
class RuntimeFolder {
public:
    static QString privateFolder();
    // True for an existing real folder (no link) that this user owns and
    // that grants nothing to group or others.
    static bool isPrivate(const QString &path);
    // Creates `path` with mode 0700 when missing; true when it is then private.
    static bool makePrivate(const QString &path);
};
