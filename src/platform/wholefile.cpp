#include "platform/wholefile.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <optional>

namespace {
// The bytes in a new file beside `path`, on the disk and closed; its name.
std::optional<QString> writeBeside(const QString &path, const QString &mark, const QByteArray &bytes, QString *why)
{
    // Beside the file, on the same disk, so that the rename is one step.
    QTemporaryFile file(path + mark + QStringLiteral("XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !syncToDisk(file)) {
        *why = file.errorString();
        return std::nullopt;
    }
    // A file that was there keeps its permissions, as an edit would.
    if (QFileInfo::exists(path))
        file.setPermissions(QFile::permissions(path));
    // Only the end of the object closes its handle, and Windows renames no
    // file that is open.
    file.setAutoRemove(false);
    return file.fileName();
}
} // namespace

bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *error, const QString &besideMark)
{
    QString why;
    const std::optional<QString> written = writeBeside(path, besideMark, bytes, &why);
    if (written && replaceFile(*written, path, &why))
        return true;
    if (written)
        QFile::remove(*written);
    if (error)
        *error = why;
    return false;
}
