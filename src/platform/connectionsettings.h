#pragma once
#include <QByteArray>
#include <optional>

// Raw bytes of the current user's "DefaultConnectionSettings" value, or none
// when it is missing, unreadable or not binary data. On Windows this reads the
// registry; elsewhere the bytes come from the file named by
// QUILLOW_CONNECTION_SETTINGS_FILE.
std::optional<QByteArray> readConnectionSettingsValue();
