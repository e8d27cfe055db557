#include "platform/connectionsettings.h"

std::optional<QByteArray> binaryValueOnly(quint32 valueType, const QByteArray &data)
{
    if (valueType != kRegistryBinaryType)
        return std::nullopt;
    return data;
}
