/*
 * Checks and changes access through Unix permission bits.
 */
#include "support/folderaccess.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool ownerOnlyFolder(const QString &folder, bool *ownerOnly, QString *why)
{
    struct stat status {};
    if (stat(QFile::encodeName(folder).constData(), &status) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    *ownerOnly = (status.st_mode & 0777) == 0700;
    return true;
}

bool shutOutOwner(const QString &file, QString *why)
{
    // An empty set of permissions is mode 0000.
    if (QFile::setPermissions(file, QFileDevice::Permissions()))
        return true;
    *why = QStringLiteral("cannot change the permissions of ") + file;
    return false;
}
