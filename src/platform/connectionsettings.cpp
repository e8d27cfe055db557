#include "platform/connectionsettings.h"

std::optional<QByteArray> readConnectionSettingsValue() { return std::nullopt; }
