/*
 * Opens the per-user settings store; each call makes a new QSettings, owned by the caller.
 */
#include "platform/usersettings.h"

std::unique_ptr<QSettings> openUserSettings()
{
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quillow"),
                                       QStringLiteral("quillow"));
}
