/*
 * Refuses with a fixed reason and leaves the disk untouched.
 */
#include "support/pipefile.h"

bool makePipeFile(const QString &, QString *why)
{
    *why = QStringLiteral("Windows keeps its named pipes out of the file system");
    return false;
}
