#include "platform/win32.h"
#include <cstring>
#include "app/Settings.h"
#include "terminal/RegistryValue.h"
#include "terminal/BitmapFont.h"

const WCHAR VEXARO_REGISTRY_KEY[] = L"Software\\Brimel Networks\\Vexaro";

const DWORD kDefaultOptions = OPT_SMARTCLICK;
const COLORREF kDefaultTextColor = 0x00FFFFFF;
const COLORREF kDefaultBackgroundColor = 0x00400000;
const DWORD kDefaultScrollBackLines = 100;
// sizeof does not evaluate its operand, so the null pointer is never read.
const int kFaceNameChars = sizeof(((TERMINAL_OPTIONS*)0)->faceName) / sizeof(WCHAR);

struct CharsetCodePage
{
    BYTE charset;
    UINT codePage;
};

static const CharsetCodePage kCodePages[] = {
    {128, 932}, {129, 949}, {134, 936}, {136, 950}, {161, 1253}, {162, 1254},
    {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
};

UINT CodePageFromCharset(BYTE charset)
{
    for (const CharsetCodePage& entry : kCodePages) {
        if (entry.charset == charset)
            return entry.codePage;
    }
    return 1252;
}

BOOL IsDoubleByteCharset(BYTE charset)
{
    // The four charsets whose code pages above are double-byte (932, 949, 936, 950); a new one has
    // to be entered in both places.
    return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

static DWORD ReadDword(HKEY key, const WCHAR* name, DWORD fallback)
{
    DWORD value;
    return ReadRegistryValue(key, name, REG_DWORD, &value, sizeof value) ? value : fallback;
}

// Stored with the DWORD type but one data byte; anything else reads as 0.
static BYTE ReadDwordByte(HKEY key, const WCHAR* name)
{
    BYTE value;
    return ReadRegistryValue(key, name, REG_DWORD, &value, sizeof value) ? value : 0;
}

// At most 64 bytes; the name is cut and terminated whatever was stored.
static BOOL ReadFaceName(HKEY key, WCHAR* face)
{
    return ReadRegistryText(key, L"FontName", face, kFaceNameChars);
}

static void SetBuiltInFont(TERMINAL_OPTIONS* o)
{
    o->faceName[0] = 0;
    // Built-in fonts count from 1, so this is bitmap font 0; a number of 0 means a system font
    // named by faceName.
    o->fontNumber = 1;
    o->pointSize = (BYTE)GetBitmapFontPointSize(0);
    o->charset = (BYTE)GetBitmapFontCharset(0);
}

// A system font needs its name; a built-in font number must exist.
static void ReadFont(HKEY key, TERMINAL_OPTIONS* o)
{
    DWORD fontType;
    if (ReadRegistryValue(key, L"FontType", REG_DWORD, &fontType, sizeof fontType)) {
        o->faceName[0] = 0;
        o->fontNumber = (int)(fontType >> 16);
        o->charset = (BYTE)(fontType >> 8);
        o->pointSize = (BYTE)fontType;
        if (o->fontNumber == 0 ? ReadFaceName(key, o->faceName)
                               : o->fontNumber <= GetBitmapFontCount())
            return;
    }
    SetBuiltInFont(o);
}

void LoadOptions(TERMINAL_OPTIONS* options, BOOL* scrollHintShown, DWORD* appMiscOptions)
{
    memset(options, 0, sizeof *options);
    HKEY key = NULL;
    // Creating rather than opening makes the key on first use. On failure the NULL key lets each
    // read below fall back to its default.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_READ, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        key = NULL;
    DWORD bits = ReadDword(key, L"Options", kDefaultOptions);
    *scrollHintShown = (bits & OPT_SCROLL_HINT_SHOWN) != 0;
    options->smartClick = (bits & OPT_SMARTCLICK) != 0;
    options->alwaysAddEnter = (bits & OPT_ALWAYS_ADD_ENTER) != 0;
    options->neverAddEnter = (bits & OPT_NEVER_ADD_ENTER) != 0;
    options->largeKeyPanel = (bits & OPT_LARGE_KEY_PANEL) != 0;
    ReadFont(key, options);
    options->underline = 0;
    options->textColor = ReadDword(key, L"TextColor", kDefaultTextColor);
    options->backgroundColor = ReadDword(key, L"BackgroundColor", kDefaultBackgroundColor);
    DWORD lines = ReadDword(key, L"ScreenBufferSize", kDefaultScrollBackLines);
    options->scrollBackLines = lines > MAX_SCROLL_BACK_LINES ? MAX_SCROLL_BACK_LINES : lines;
    options->hwButtonKey = ReadDwordByte(key, L"HWButtonMacro");
    *appMiscOptions = ReadDword(key, L"AppMiscOptions", 0);
    if (key)
        RegCloseKey(key);
    // Follows ReadFont, which may have replaced the stored charset.
    options->codePage = CodePageFromCharset(options->charset);
    options->doubleByte = IsDoubleByteCharset(options->charset);
}

static void WriteDword(HKEY key, const WCHAR* name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
}

void SaveOptions(const TERMINAL_OPTIONS* o)
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_WRITE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return;
    // The scroll hint's bit is left out on purpose: the hint shows again.
    WriteDword(key, L"Options", (o->smartClick ? OPT_SMARTCLICK : 0) |
                                (o->alwaysAddEnter ? OPT_ALWAYS_ADD_ENTER : 0) |
                                (o->neverAddEnter ? OPT_NEVER_ADD_ENTER : 0) |
                                (o->largeKeyPanel ? OPT_LARGE_KEY_PANEL : 0));
    // The layout that ReadFont takes apart: 12 + 204 * 256 + 1 * 65536 is 0x0001CC0C.
    WriteDword(key, L"FontType", o->pointSize + o->charset * 256u + (DWORD)o->fontNumber * 65536u);
    WCHAR face[kFaceNameChars];
    lstrcpynW(face, o->faceName, kFaceNameChars);
    // The size counts the NUL, so an empty name is stored as a lone NUL.
    RegSetValueExW(key, L"FontName", 0, REG_SZ, (const BYTE*)face,
                   (lstrlenW(face) + 1) * sizeof(WCHAR));
    WriteDword(key, L"TextColor", o->textColor);
    WriteDword(key, L"BackgroundColor", o->backgroundColor);
    WriteDword(key, L"ScreenBufferSize", o->scrollBackLines);
    // One byte under the DWORD type, the only size ReadDwordByte accepts.
    RegSetValueExW(key, L"HWButtonMacro", 0, REG_DWORD, &o->hwButtonKey, 1);
    RegCloseKey(key);
}

void MarkScrollHintShown()
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    DWORD bits;
    if (ReadRegistryDword(key, L"Options", &bits))
        WriteDword(key, L"Options", bits | OPT_SCROLL_HINT_SHOWN);
    RegCloseKey(key);
}

BYTE PackSessionFlags(const TERMINAL_OPTIONS* o)
{
    // ApplyPackedSessionFlags undoes this, so a new flag belongs in both and must fit the byte.
    return (BYTE)((o->sendCrLf ? SESSFLAG_SEND_CRLF : 0) | (o->addLf ? SESSFLAG_ADD_LF : 0) |
                  (o->autoWrap ? SESSFLAG_AUTO_WRAP : 0) |
                  (o->localEcho ? SESSFLAG_LOCAL_ECHO : 0) |
                  (o->virtualScreen ? SESSFLAG_VIRTUAL_SCREEN : 0));
}

void ApplyPackedSessionFlags(TERMINAL_OPTIONS* o, BYTE flags)
{
    o->sendCrLf = (flags & SESSFLAG_SEND_CRLF) != 0;
    o->addLf = (flags & SESSFLAG_ADD_LF) != 0;
    o->autoWrap = (flags & SESSFLAG_AUTO_WRAP) != 0;
    o->localEcho = (flags & SESSFLAG_LOCAL_ECHO) != 0;
    o->virtualScreen = (flags & SESSFLAG_VIRTUAL_SCREEN) != 0;
}

// Hands the string over without copying: the old target is freed, and the source is cleared so
// that one owner remains. The target must hold NULL or a new[] string on entry.
static void MoveText(char** from, char** to)
{
    delete[] *to;
    *to = *from;
    *from = NULL;
}

BOOL ApplySessionSettings(TERMINAL_OPTIONS* options, SESSION_COMMON_SETTINGS* s,
                          char** loginPrompt, char** userId, char** passwordPrompt,
                          char** password)
{
    options->sendCrLf = s->sendCrLf;
    options->addLf = s->addLf;
    options->autoWrap = s->autoWrap;
    options->localEcho = s->localEcho;
    options->virtualScreen = s->virtualScreen;
    MoveText(&s->loginPrompt, loginPrompt);
    MoveText(&s->userId, userId);
    MoveText(&s->passwordPrompt, passwordPrompt);
    MoveText(&s->password, password);
    // Pointers are tested, not contents, so an empty string counts too. A second call with the
    // same settings finds the texts gone and gives FALSE.
    return *loginPrompt || *userId || *passwordPrompt || *password;
}
