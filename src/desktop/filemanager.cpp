#include "desktop/filemanager.h"
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>

namespace {
// One request at a time: a file manager that is slow to answer holds up
// nothing but the next click.
QThreadPool *requestPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}
} // namespace

void FileManager::openFolder(const QString &folder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

void FileManager::showSelected(const QString &path)
{
    const QFileInfo info(path);
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    requestPool()->start([file, folder] {
        if (QFileInfo::exists(file) && askToSelect(file))
            return;
        // A folder removed since the download has nothing to show.
        if (!QDir(folder).exists())
            return;
        // Opening a folder goes through the GUI thread, as a click would.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [folder] { openFolder(folder); }, Qt::QueuedConnection);
    });
}
