#include "platform/win32.h"
#include "tools/OptionsLists.h"
#include "app/FileRoutines.h"
#include "terminal/RegistryValue.h"

namespace {

struct CharsetRow
{
    LPCWSTR name;
    BYTE charset;
    UINT codePage;      // 0: offered by no system font
    int signatureBit;   // -1: none of its own
};

const CharsetRow kCharsets[] = {
    {L"ANSI (English)", 0, 1252, -1},
    {L"Chinese Traditional", 136, 950, 20},
    {L"Default", 1, 0, -1},
    {L"Chinese Simplified", 134, 936, 18},
    {L"Korean", 129, 949, 19},
    {L"OEM/DOS", 255, 0, -1},
    {L"Japanese(Shift-JIS)", 128, 932, 17},
    {L"Symbols", 2, 0, -1},
    {L"Arabic", 178, 1256, 6},
    {L"Baltic", 186, 1257, 7},
    {L"Eastern European", 238, 1250, 1},
    {L"Greek", 161, 1253, 3},
    {L"Hebrew", 177, 1255, 5},
    {L"Cyrillic/Russian", 204, 1251, 2},
    {L"Thai", 222, 874, 16},
    {L"Turkish", 162, 1254, 4},
};

const WCHAR kAnsiName[] = L"ANSI (English)";

// The order in which a system font's own sets are offered, and the order
// of preference when the record's code page is not among them.
const BYTE kOfferOrder[] = {129, 128, 136, 134, 222, 178, 186, 238, 161, 177, 204, 162};
const LPCWSTR kPreferred[] = {L"Korean", L"Japanese(Shift-JIS)", L"Chinese Simplified",
                              L"Chinese Traditional", L"Thai", kAnsiName};

const CharsetRow* RowOfCharset(BYTE charset)
{
    for (const CharsetRow& row : kCharsets)
        if (row.charset == charset)
            return &row;
    return NULL;
}

int IndexOfName(const CStringArray& names, LPCWSTR name)
{
    for (int i = 0; i < names.GetSize(); i++)
        if (lstrcmpW(names[i], name) == 0)
            return i;
    return -1;
}

// Sort by key code, then name; the lists are short.
void SortButtons(HardwareButton* buttons, int count)
{
    for (int i = 1; i < count; i++) {
        for (int j = i; j > 0; j--) {
            HardwareButton& a = buttons[j - 1];
            HardwareButton& b = buttons[j];
            if (a.key < b.key || (a.key == b.key && lstrcmpW(a.name, b.name) <= 0))
                break;
            HardwareButton t = a;
            a = b;
            b = t;
        }
    }
}

const DWORD kKeyNameChars = 32;
const DWORD kButtonNameChars = 64;

} // namespace

BYTE CharsetOfName(LPCWSTR name)
{
    for (const CharsetRow& row : kCharsets)
        if (lstrcmpW(row.name, name) == 0)
            return row.charset;
    return 1;
}

LPCWSTR NameOfCharset(BYTE charset)
{
    const CharsetRow* row = RowOfCharset(charset);
    return row ? row->name : kAnsiName;
}

void ListFontCharsets(DWORD codePages0, DWORD codePages1, BOOL (*isValidCodePage)(UINT),
                      UINT recordCodePage, CStringArray* names, CString* selected)
{
    names->RemoveAll();
    if ((codePages0 || codePages1) && isValidCodePage(1252))
        names->Add(kAnsiName);
    for (BYTE charset : kOfferOrder) {
        const CharsetRow* row = RowOfCharset(charset);
        if ((codePages0 & (1u << row->signatureBit)) && isValidCodePage(row->codePage))
            names->Add(row->name);
    }
    if (names->IsEmpty())
        names->Add(kAnsiName);
    for (int i = 0; i < names->GetSize(); i++) {
        const CharsetRow* row = RowOfCharset(CharsetOfName((*names)[i]));
        if (row && row->codePage == recordCodePage) {
            *selected = (*names)[i];
            return;
        }
    }
    for (LPCWSTR name : kPreferred) {
        if (IndexOfName(*names, name) >= 0) {
            *selected = name;
            return;
        }
    }
    *selected = (*names)[0];
}

int ReadHardwareButtons(HKEY keys, HardwareButton buttons[MAX_HARDWARE_BUTTONS])
{
    int count = 0;
    if (!keys)
        return 0;
    for (DWORD index = 0; index < (DWORD)MAX_HARDWARE_BUTTONS; index++) {
        WCHAR name[kKeyNameChars];
        DWORD chars = kKeyNameChars;
        LONG status = RegEnumKeyExW(keys, index, name, &chars, NULL, NULL, NULL, NULL);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS || chars < 2)
            continue;
        BYTE key = HexPairToByte(name[chars - 2], name[chars - 1]);
        if (key < 0xC1 || key > 0xC6)
            continue;
        HardwareButton& button = buttons[count++];
        button.key = key;
        WCHAR text[kButtonNameChars];
        HKEY sub;
        BOOL named = FALSE;
        if (RegOpenKeyExW(keys, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            named = ReadRegistryText(sub, L"Name", text, kButtonNameChars);
            RegCloseKey(sub);
        }
        if (named)
            button.name = text;
        else
            button.name.Format(L"Button %d", count);
    }
    SortButtons(buttons, count);
    return count;
}

void ListBellSounds(LPCWSTR folder, CStringArray* names)
{
    names->RemoveAll();
    WCHAR pattern[MAX_PATH];
    if (!folder || lstrlenW(folder) + 6 > MAX_PATH)
        return;
    lstrcpyW(pattern, folder);
    lstrcatW(pattern, L"*.wav");
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = found.cFileName;
        int dot = name.ReverseFind(L'.');
        if (dot >= 0 && lstrcmpiW((LPCWSTR)name + dot, L".wav") == 0)
            names->Add(name.Left(dot));
    } while (FindNextFileW(find, &found));
    FindClose(find);
}
