#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <optional>

// Raw bytes of the current user's "DefaultConnectionSettings" value, or none
// when it is missing, unreadable or not binary data. On Windows this reads the
// registry; elsewhere the bytes come from the file named by
// QUILLOW_CONNECTION_SETTINGS_FILE.
std::optional<QByteArray> readConnectionSettingsValue();

// Registry value type of binary data (REG_BINARY), spelled out so that the
// type rule below is the same, and testable, on every platform.
constexpr quint32 kRegistryBinaryType = 3;

// The bytes of a registry value when its type is binary data, none otherwise:
// a text or number stored under that name is not connection settings.
std::optional<QByteArray> binaryValueOnly(quint32 valueType, const QByteArray &data);
