#include "platform/connectionsettings.h"
#include <windows.h>
#include <vector>

static_assert(kRegistryBinaryType == REG_BINARY, "registry binary type mismatch");

namespace {

const wchar_t kConnectionsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t kSettingsValue[] = L"DefaultConnectionSettings";

// Closes the key on every way out of the read.
class KeyHandle {
public:
    ~KeyHandle()
    {
        if (key)
            RegCloseKey(key);
    }
    HKEY key = nullptr;
};

std::optional<QByteArray> queryValue(HKEY key)
{
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExW(key, kSettingsValue, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The value may grow between the size query and the read: ask again, a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<BYTE> data(size);
        const LONG status = RegQueryValueExW(key, kSettingsValue, nullptr, &type,
                                             data.empty() ? nullptr : data.data(), &size);
        if (status == ERROR_SUCCESS)
            return binaryValueOnly(type, QByteArray(reinterpret_cast<const char *>(data.data()), int(size)));
        if (status != ERROR_MORE_DATA)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> readConnectionSettingsValue()
{
    // Opened with full access although nothing is ever written through it.
    // Where policy makes the key read-only for the user, the open fails and
    // the program simply runs without a proxy.
    KeyHandle handle;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnectionsKey, 0, KEY_ALL_ACCESS, &handle.key) != ERROR_SUCCESS)
        return std::nullopt;
    return queryValue(handle.key);
}
