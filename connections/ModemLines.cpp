#include "platform/win32.h"
#include "connections/ModemLines.h"
#include <cstddef>
#include <cstring>
#include "terminal/RegistryValue.h"

namespace {

const WCHAR kModemsKey[] = L"Software\\Brimel Networks\\Vexaro\\Modems\\";
const DWORD kCapsFirstSize = 804;
const DWORD kGrowBy = 512;
const size_t kModesEnd = offsetof(LINEDEVCAPS, dwMediaModes) + sizeof(DWORD);

// One subkey per modem: a "\" in a line name would make it a path, and
// a line without a name has none.
BOOL ModemKeyPath(LPCWSTR modemName, WCHAR (&path)[ARRAYSIZE(kModemsKey) + MODEM_NAME_SIZE])
{
    if (!modemName || !*modemName)
        return FALSE;
    lstrcpyW(path, kModemsKey);
    WCHAR* name = path + lstrlenW(path);
    lstrcpynW(name, modemName, MODEM_NAME_SIZE);
    for (; *name; name++) {
        if (*name == '\\')
            *name = '_';
    }
    return TRUE;
}

// The used part of an answer that starts with the three sizes.
DWORD UsedSize(const BYTE* answer, DWORD size)
{
    DWORD used = ((const DWORD*)answer)[2];
    return used < size ? used : size;
}

BOOL Inside(DWORD offset, DWORD size, DWORD used)
{
    return offset <= used && size <= used - offset;
}

} // namespace

BOOL AskGrowing(std::vector<BYTE>* buffer, const std::function<LONG(BYTE*)>& ask)
{
    for (int attempt = 0; attempt < 2; attempt++) {
        if (buffer->size() < sizeof(VARSTRING))
            return FALSE;
        memset(buffer->data(), 0, buffer->size());
        *(DWORD*)buffer->data() = (DWORD)buffer->size();
        LONG result = ask(buffer->data());
        DWORD needed = ((const DWORD*)buffer->data())[1];
        if (result == (LONG)LINEERR_STRUCTURETOOSMALL)
            buffer->resize(buffer->size() + kGrowBy);
        else if (result)
            return FALSE;
        else if (needed > buffer->size())
            buffer->resize(needed);
        else
            return TRUE;
    }
    return FALSE;
}

BOOL GetVarStringPart(const BYTE* answer, DWORD size, const BYTE** part, DWORD* partSize)
{
    if (size < sizeof(VARSTRING))
        return FALSE;
    const VARSTRING* v = (const VARSTRING*)answer;
    if (!Inside(v->dwStringOffset, v->dwStringSize, UsedSize(answer, size)))
        return FALSE;
    *part = answer + v->dwStringOffset;
    *partSize = v->dwStringSize;
    return TRUE;
}

void GetLineName(const BYTE* caps, DWORD size, WCHAR (&name)[MODEM_NAME_SIZE])
{
    name[0] = 0;
    if (size < sizeof(LINEDEVCAPS))
        return;
    const LINEDEVCAPS* c = (const LINEDEVCAPS*)caps;
    if (!Inside(c->dwLineNameOffset, c->dwLineNameSize, UsedSize(caps, size)))
        return;
    DWORD chars = c->dwLineNameSize / sizeof(WCHAR);
    if (chars >= MODEM_NAME_SIZE)
        chars = MODEM_NAME_SIZE - 1;
    memcpy(name, caps + c->dwLineNameOffset, chars * sizeof(WCHAR));
    name[chars] = 0;
}

void ForEachDataModemLine(HLINEAPP app, DWORD count,
                          const std::function<BOOL(DWORD device, LPCWSTR name)>& found)
{
    if (count > MODEM_MAX_DEVICES)
        count = MODEM_MAX_DEVICES;
    std::vector<BYTE> caps(kCapsFirstSize);
    for (DWORD device = 0; device < count; device++) {
        DWORD version;
        LINEEXTENSIONID ext;
        if (lineNegotiateAPIVersion(app, device, TAPI_API_VERSION_LOW, TAPI_API_VERSION_HIGH,
                                    &version, &ext))
            continue;
        if (!AskGrowing(&caps, [&](BYTE* b) {
                return lineGetDevCaps(app, device, version, 0, (LINEDEVCAPS*)b);
            }))
            continue;
        const LINEDEVCAPS* c = (const LINEDEVCAPS*)caps.data();
        DWORD used = UsedSize(caps.data(), (DWORD)caps.size());
        if (used < kModesEnd || !(c->dwBearerModes & (LINEBEARERMODE_VOICE | LINEBEARERMODE_DATA)) ||
            !(c->dwMediaModes & LINEMEDIAMODE_DATAMODEM))
            continue;
        WCHAR name[MODEM_NAME_SIZE];
        GetLineName(caps.data(), (DWORD)caps.size(), name);
        if (!found(device, name))
            return;
    }
}

BOOL ReadSavedDeviceConfig(LPCWSTR modemName, DWORD device, std::vector<BYTE>* config)
{
    WCHAR path[ARRAYSIZE(kModemsKey) + MODEM_NAME_SIZE];
    HKEY key;
    if (!ModemKeyPath(modemName, path) ||
        RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS)
        return FALSE;
    DWORD size = 0, id = 0, got = 0;
    BOOL sized = RegQueryValueExW(key, L"DeviceSettings", NULL, NULL, NULL, &size) ==
                 ERROR_SUCCESS;
    config->assign(sized ? size : 0, 0);
    if (!config->empty() && ReadRegistryDword(key, L"DeviceID", &id) && id == device &&
        ReadRegistryBytes(key, L"DeviceSettings", REG_BINARY, config->data(), size, &got) &&
        got) {
        config->resize(got);
        RegCloseKey(key);
        return TRUE;
    }
    config->clear();
    RegDeleteValueW(key, L"DeviceSettings");
    RegDeleteValueW(key, L"DeviceID");
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
    return FALSE;
}

BOOL SaveDeviceConfig(LPCWSTR modemName, DWORD device, const BYTE* config, DWORD size)
{
    WCHAR path[ARRAYSIZE(kModemsKey) + MODEM_NAME_SIZE];
    HKEY key;
    if (!ModemKeyPath(modemName, path) ||
        RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, NULL, 0, KEY_SET_VALUE, NULL, &key, NULL) !=
        ERROR_SUCCESS)
        return FALSE;
    BOOL saved =
        RegSetValueExW(key, L"DeviceSettings", 0, REG_BINARY, config, size) == ERROR_SUCCESS &&
        RegSetValueExW(key, L"DeviceID", 0, REG_DWORD, (const BYTE*)&device, sizeof device) ==
            ERROR_SUCCESS;
    RegCloseKey(key);
    return saved;
}
