#include "platform/win32.h"
#include "tools/EasyCommandHistory.h"
#include "app/Settings.h"
#include "terminal/RegistryValue.h"

namespace {

// Every entry with its CR, and the NUL; one more to see a longer value.
const int kHistoryChars = EASY_COMMAND_ENTRIES * (EASY_COMMAND_CHARS + 1) + 2;

BOOL FitsThePanel(const WCHAR* text)
{
    int entries = 0;
    int length = 0;
    for (const WCHAR* p = text; *p; p++) {
        if (*p == L'\r') {
            entries++;
            length = 0;
        } else if (++length > EASY_COMMAND_CHARS) {
            return FALSE;
        }
    }
    if (length > 0)
        entries++;
    return entries <= EASY_COMMAND_ENTRIES;
}

} // namespace

BOOL ReadEasyCommands(CString* history)
{
    history->Empty();
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return FALSE;
    WCHAR* text = new WCHAR[kHistoryChars];
    BOOL ok = text && ReadRegistryText(key, L"EasyCommands", text, kHistoryChars) &&
              lstrlenW(text) < kHistoryChars - 1 && FitsThePanel(text);
    RegCloseKey(key);
    if (ok)
        *history = text;
    delete[] text;
    return ok;
}
