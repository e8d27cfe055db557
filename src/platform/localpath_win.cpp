#include "platform/localpath.h"
#include <QDir>

namespace {
bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}
} // namespace

bool isLocalAbsoluteFolder(const QString &folder)
{
    // Two separators first: a share of another machine, or a device path.
    if (folder.size() >= 2 && isSeparator(folder.at(0)) && isSeparator(folder.at(1)))
        return false;
    // A drive letter, and then its root: C:\ or C:/.
    if (folder.size() >= 2 && folder.at(1) == QLatin1Char(':'))
        return folder.at(0).isLetter() && folder.at(0).unicode() < 128 && folder.size() >= 3 && isSeparator(folder.at(2))
               && !folder.mid(2).contains(QLatin1Char(':'));
    // Otherwise the root of the current drive, or nothing absolute at all.
    return QDir::isAbsolutePath(folder) && !folder.contains(QLatin1Char(':'));
}

bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char(':'));
}
