#include "platform/connectionsettings.h"
#include <QFile>
#include <QFileInfo>

std::optional<QByteArray> readConnectionSettingsValue()
{
    const QString path = qEnvironmentVariable("QUILLOW_CONNECTION_SETTINGS_FILE");
    if (path.isEmpty() || QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}
