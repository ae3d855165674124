/*
 * Lets the user change a private copy of the terminal options, m_options, made in the constructor.
 * The handlers write changes into that copy and GetOptions hands the result to a caller, so the
 * source record stays untouched. DrawFontPreview does double duty: besides painting the sample it
 * stores the chosen font, size and character set in the copy, so a change to those has to end in a
 * call to it. The bell sound is kept apart, read from the registry by FillBellSounds and written
 * back by OnOK. OnSize fits the controls to a portrait, landscape or square screen.
 */
#include "platform/win32.h"
#include "tools/DlgOptions.h"
#include "tools/DlgMacroConfig.h"
#include "tools/DlgPickColor.h"
#include "tools/OptionsLists.h"
#include "tools/StringSort.h"
#include "app/DialogRoutines.h"
#include "app/FileRoutines.h"
#include "app/MenuBar.h"
#include "app/Settings.h"
#include "platform/shell/Orientation.h"
#include "platform/shell/Screen.h"
#include "platform/shell/Shell.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/BitmapFont.h"
#include "terminal/RegistryValue.h"

BEGIN_MESSAGE_MAP(CDlgOptions, CDialog)
    ON_CBN_SELCHANGE(IDC_OPT_FONT, OnSelChangeFont)
    ON_COMMAND(ID_DLG_SAVE, OnMenuOK)
    ON_COMMAND(ID_DLG_CANCEL, OnMenuCancel)
    ON_WM_DESTROY()
    ON_CBN_SELCHANGE(IDC_OPT_CHARSET, OnFontAttributeChanged)
    ON_EN_CHANGE(IDC_OPT_POINT_SIZE, OnFontAttributeChanged)
    ON_BN_CLICKED(IDC_OPT_BACK_COLOR, OnBackgroundColor)
    ON_BN_CLICKED(IDC_OPT_TEXT_COLOR, OnTextColor)
    ON_CBN_SELCHANGE(IDC_OPT_KEY, OnSelChangeKey)
    ON_EN_CHANGE(IDC_OPT_KEY_TEXT, OnChangeKeyString)
    ON_CBN_SELCHANGE(IDC_OPT_KEYMAP_TYPE, OnSelChangeKeyMapType)
    ON_BN_CLICKED(IDC_OPT_SMARTCLICK, OnClickedSmartClick)
    ON_BN_CLICKED(IDC_OPT_ALWAYS_ENTER, OnClickedAlwaysAddEnter)
    ON_BN_CLICKED(IDC_OPT_NEVER_ENTER, OnClickedNeverAddEnter)
    ON_EN_CHANGE(IDC_OPT_BUFFER, OnChangeScreenBuffer)
    ON_CBN_SELCHANGE(IDC_OPT_HWBUTTON, OnSelChangeHWButton)
    ON_BN_CLICKED(IDC_OPT_MACRO_CONFIG, OnMacroConfig)
    ON_BN_CLICKED(IDC_OPT_LARGE_PANEL, OnClickedLargePanel)
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

namespace {

const UINT kUpDownBuddies[][2] = {
    {IDC_OPT_POINT_SPIN, IDC_OPT_POINT_SIZE},
    {IDC_OPT_BUFFER_SPIN, IDC_OPT_BUFFER},
    {0, 0},
};

// Narrowed and moved when a square screen needs the scroll bar.
const UINT kWidenForScroll[] = {IDC_OPT_FONT, IDC_OPT_TEXT_COLOR, IDC_OPT_PREVIEW,
                                IDC_OPT_BUFFER, IDC_OPT_BEEP, IDC_OPT_KEYMAP_TYPE,
                                IDC_OPT_KEY_TEXT, 0};
const UINT kMoveForScroll[] = {IDC_OPT_CHARSET, IDC_OPT_POINT_SIZE, IDC_OPT_POINT_SPIN,
                               IDC_OPT_BACK_COLOR, IDC_OPT_BUFFER_LABEL, IDC_OPT_BUFFER_SPIN,
                               IDC_OPT_BEEP_LABEL, 0};

const WCHAR kHardwareKeys[] = L"Software\\Microsoft\\Shell\\Keys";
const WCHAR kBeepValue[] = L"SystemBeepName";
const WCHAR kDefaultBeep[] = L"*Default";

const int kMinPointSize = 2, kMaxPointSize = 72;

// The system's check, with the calling convention the list routine takes.
BOOL SystemCodePageValid(UINT codePage)
{
    return IsValidCodePage(codePage);
}

} // namespace

// The source record is copied and its address isn't kept. Orientation 1 matches the portrait
// template the dialog is created from, so LayOutFromTemplate has nothing to do at a first portrait
// WM_SIZE.
CDlgOptions::CDlgOptions(const TERMINAL_OPTIONS* src, CWnd* pParent)
    : CDialog(IDD_OPTIONS, pParent), m_options(*src), m_nKeyMapType(0),
      m_bKeyMapModified(FALSE), m_nBuiltInFonts(0), m_nOrientation(1), m_bShowingKey(FALSE)
{
}

CDlgOptions::~CDlgOptions() {}

CComboBox* CDlgOptions::Combo(UINT id) const
{
    return AfxControlFromHandle<CComboBox>(::GetDlgItem(m_hWnd, id));
}

CSpinButtonCtrl* CDlgOptions::Spin(UINT id) const
{
    return AfxControlFromHandle<CSpinButtonCtrl>(::GetDlgItem(m_hWnd, id));
}

CString CDlgOptions::ComboText(UINT id, int index) const
{
    CString text;
    if (index >= 0)
        Combo(id)->GetLBText(index, text);
    return text;
}

BOOL CDlgOptions::OnInitDialog()
{
    CWaitCursor wait;
    CDialog::OnInitDialog();
    SetWindowText(L"Options");
    DestroyMenuBars(m_hWnd);
    SHMENUBARINFO mbi = {sizeof mbi};
    mbi.hwndParent = m_hWnd;
    mbi.dwFlags = SHCMBF_HMENU;
    mbi.nToolBarId = IDR_SAVE_CANCEL;
    mbi.hInstRes = AfxGetResourceHandle();
    if (!SHCreateMenuBar(&mbi)) {
        SHShowOutOfMemory(m_hWnd, 0);
        EndDialog(IDCANCEL);
        return FALSE;
    }
    SHDoneButton(m_hWnd, SHDB_SHOWCANCEL);

    // The order matters: FillFontList sets m_nBuiltInFonts and the entries that SelectRecordFont
    // searches, and OnSelChangeFont works from the selection made there. It is called by hand
    // because SetCurSel sends no CBN_SELCHANGE.
    FillFontList();
    SelectRecordFont();
    Spin(IDC_OPT_POINT_SPIN)->SetRange(kMinPointSize, kMaxPointSize);
    // The preview has no bitmap yet, so the DrawFontPreview this leads to returns before it stores
    // anything. Otherwise it would replace the recorded point size with the spin's before the next
    // lines can show the recorded one.
    OnSelChangeFont();
    if (Combo(IDC_OPT_FONT)->GetCurSel() >= m_nBuiltInFonts)
        Spin(IDC_OPT_POINT_SPIN)->SetPos(m_options.pointSize);
    Spin(IDC_OPT_BUFFER_SPIN)->SetRange(0, MAX_SCROLL_BACK_LINES);
    Spin(IDC_OPT_BUFFER_SPIN)->SetPos(m_options.scrollBackLines);
    ShowEnterRules();
    FillHardwareButtons();

    CComboBox* keys = Combo(IDC_OPT_KEY);
    for (int slot = 0; slot < KEY_MAP_SLOTS; slot++) {
        CString name;
        for (const char* c = KeySlotName(slot); *c; c++)
            name += (WCHAR)*c;
        keys->AddString(name);
    }
    CComboBox* kinds = Combo(IDC_OPT_KEYMAP_TYPE);
    kinds->AddString(L"VT100 KeyMap");
    kinds->AddString(L"XTerm KeyMap");
    kinds->AddString(L"Custom KeyMap");
    LoadKeyMap(KEYMAP_VT100);
    kinds->SetCurSel(0);

    CheckDlgButton(IDC_OPT_LARGE_PANEL, m_options.largeKeyPanel ? BST_CHECKED : BST_UNCHECKED);
    FillBellSounds();
    // From here on drawing also stores the font in m_options, so this waits until the controls
    // hold the recorded values.
    DrawFontPreview(TRUE);
    return TRUE;
}

// Called for each face and character set, so one face can come several times: Courier New may be
// reported for Western, Greek and Cyrillic but is added once. Faces that start with @ are the
// variants for vertical text and are left out. Returning 1 keeps the enumeration going.
int CALLBACK CDlgOptions::EnumFixedPitchFontsProc(const LOGFONTW* font, const TEXTMETRICW*,
                                                  DWORD, LPARAM list)
{
    CStringArray* faces = (CStringArray*)list;
    if ((font->lfPitchAndFamily & FIXED_PITCH) && font->lfFaceName[0] != L'@') {
        WCHAR face[LF_FACESIZE];
        lstrcpynW(face, font->lfFaceName, LF_FACESIZE);
        for (int i = 0; i < faces->GetSize(); i++)
            if (lstrcmpW((*faces)[i], face) == 0)
                return 1;
        faces->Add(face);
    }
    return 1;
}

void CDlgOptions::FillFontList()
{
    CComboBox* list = Combo(IDC_OPT_FONT);
    m_nBuiltInFonts = GetBitmapFontCount();
    // The built-in fonts take the first entries, so an index below m_nBuiltInFonts means a
    // built-in font. Their font numbers count from 1: entry 0 is font 1.
    for (int n = 1; n <= m_nBuiltInFonts; n++) {
        CString item;
        item.Format(L"*Built-In Font / %d", n);
        list->AddString(item);
    }
    CStringArray faces;
    HDC screen = ::GetDC(NULL);
    if (screen) {
        LOGFONTW any = {};
        any.lfCharSet = DEFAULT_CHARSET;
        EnumFontFamiliesExW(screen, &any, (FONTENUMPROCW)EnumFixedPitchFontsProc,
                            (LPARAM)&faces, 0);
        ::ReleaseDC(NULL, screen);
    }
    SortCStrings(&faces, CompareCStrings);
    for (int i = 0; i < faces.GetSize(); i++)
        list->AddString(faces[i]);
}

// A font number of 0 or less means a system font, found by its face name. With three built-in
// fonts, number 2 selects entry 1, while number 5 or a face that isn't in the list falls back to
// entry 0.
void CDlgOptions::SelectRecordFont()
{
    CComboBox* list = Combo(IDC_OPT_FONT);
    int sel = CB_ERR;
    if (m_options.fontNumber <= 0) {
        WCHAR face[32];
        lstrcpynW(face, m_options.faceName, 32);
        if (face[0])
            sel = list->FindStringExact(-1, face);
    } else if (m_options.fontNumber <= m_nBuiltInFonts) {
        sel = m_options.fontNumber - 1;
    }
    list->SetCurSel(sel == CB_ERR ? 0 : sel);
}

void CDlgOptions::EnablePointSize(BOOL enable)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPT_POINT_SIZE), enable);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPT_POINT_SPIN), enable);
}

void CDlgOptions::OnSelChangeFont()
{
    int sel = Combo(IDC_OPT_FONT)->GetCurSel();
    if (sel >= 0 && sel < m_nBuiltInFonts) {
        CComboBox* charsets = Combo(IDC_OPT_CHARSET);
        charsets->ResetContent();
        charsets->AddString(NameOfCharset((BYTE)GetBitmapFontCharset(sel)));
        charsets->SetCurSel(0);
        Spin(IDC_OPT_POINT_SPIN)->SetPos(GetBitmapFontPointSize(sel));
        EnablePointSize(FALSE);
    } else if (sel >= 0) {
        FillCharsetsOfSystemFont(ComboText(IDC_OPT_FONT, sel));
        EnablePointSize(TRUE);
    }
    DrawFontPreview(FALSE);
}

// The sets come from the font's own signature: the character set the
// screen realises for a font with the default set says too little here.
void CDlgOptions::FillCharsetsOfSystemFont(const CString& face)
{
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wanted.lfPitchAndFamily = FIXED_PITCH;
    lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
    // Stays zero when the DC or the font can't be had, so ListFontCharsets is then told of no
    // character sets.
    FONTSIGNATURE signature = {};
    HDC screen = ::GetDC(NULL);
    HFONT font = CreateFontIndirectW(&wanted);
    if (screen && font) {
        HGDIOBJ old = SelectObject(screen, font);
        GetTextCharsetInfo(screen, &signature, 0);
        SelectObject(screen, old);
    }
    if (font)
        DeleteObject(font);
    if (screen)
        ::ReleaseDC(NULL, screen);
    CStringArray names;
    CString selected;
    ListFontCharsets(signature.fsCsb[0], signature.fsCsb[1], SystemCodePageValid,
                     m_options.codePage, &names, &selected);
    CComboBox* charsets = Combo(IDC_OPT_CHARSET);
    charsets->ResetContent();
    for (int i = 0; i < names.GetSize(); i++)
        charsets->AddString(names[i]);
    charsets->SetCurSel(charsets->FindStringExact(-1, selected));
}

void CDlgOptions::OnFontAttributeChanged()
{
    DrawFontPreview(FALSE);
}

BYTE CDlgOptions::CharsetFromName()
{
    return CharsetOfName(ComboText(IDC_OPT_CHARSET, Combo(IDC_OPT_CHARSET)->GetCurSel()));
}

// With newBitmap the box gets a bitmap of its present size, needed at the start and when a new
// layout resizes the box; otherwise the one it holds is painted over. Once there is a bitmap to
// draw on, the selected font is also written to m_options.
void CDlgOptions::DrawFontPreview(BOOL newBitmap)
{
    HWND box = ::GetDlgItem(m_hWnd, IDC_OPT_PREVIEW);
    if (!box)
        return;
    RECT rc;
    ::GetClientRect(box, &rc);
    HDC screen = ::GetDC(NULL);
    if (!screen)
        return;
    if (newBitmap) {
        // Made from the screen DC, as a new memory DC would give a monochrome bitmap.
        HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
        if (bitmap) {
            LONG style = GetWindowLongW(box, GWL_STYLE);
            SetWindowLongW(box, GWL_STYLE, (style & ~SS_TYPEMASK) | SS_BITMAP | SS_CENTERIMAGE);
            // The control doesn't free the bitmap it held before, so the one it returns is deleted
            // here.
            HBITMAP old = (HBITMAP)::SendMessageW(box, STM_SETIMAGE, IMAGE_BITMAP,
                                                  (LPARAM)bitmap);
            if (old && old != bitmap)
                DeleteObject(old);
        }
    }
    HBITMAP bitmap = (HBITMAP)::SendMessageW(box, STM_GETIMAGE, IMAGE_BITMAP, 0);
    HDC memory = bitmap ? CreateCompatibleDC(screen) : NULL;
    if (!memory) {
        ::ReleaseDC(NULL, screen);
        return;
    }
    HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
    FillSolidColor(memory, &rc, m_options.backgroundColor);
    SetTextColor(memory, m_options.textColor);
    SetBkColor(memory, m_options.backgroundColor);
    int sel = Combo(IDC_OPT_FONT)->GetCurSel();
    CString item = ComboText(IDC_OPT_FONT, sel);
    // The sample is the list entry itself, converted to bytes for CBitmapFont and centred: 120
    // pixels of text in a box of 200 start at 40.
    if (sel >= 0 && sel < m_nBuiltInFonts) {
        CBitmapFont font;
        char* text = WideToMultiByteAlloc(CP_ACP, item);
        SIZE extent;
        if (text && font.Load(sel) && font.GetTextExtent(text, &extent))
            font.DrawString(memory, (rc.right - extent.cx) / 2, (rc.bottom - extent.cy) / 2,
                            (const BYTE*)text, lstrlenA(text));
        delete[] text;
        // The record names a font one way at a time: a built-in font has a number above 0 and no
        // face name, a system font the number 0 and its face. The third entry, index 2, is stored
        // as 3.
        m_options.fontNumber = sel + 1;
        m_options.faceName[0] = 0;
        m_options.pointSize = (BYTE)GetBitmapFontPointSize(sel);
        m_options.charset = (BYTE)GetBitmapFontCharset(sel);
        m_options.underline = FALSE;
    } else if (sel >= 0) {
        lstrcpynW(m_options.faceName, item, ARRAYSIZE(m_options.faceName));
        m_options.fontNumber = 0;
        m_options.pointSize = (BYTE)Spin(IDC_OPT_POINT_SPIN)->GetPos();
        m_options.charset = CharsetFromName();
        m_options.underline = FALSE;
        LOGFONTW wanted = {};
        // Points become pixels: 10 points at 96 dots per inch give 960 / 72 = 13. The minus sign
        // asks for that height of the characters, without the internal leading.
        wanted.lfHeight = -(m_options.pointSize * GetDeviceCaps(memory, LOGPIXELSY) / 72);
        wanted.lfCharSet = m_options.charset;
        wanted.lfPitchAndFamily = FIXED_PITCH;
        lstrcpynW(wanted.lfFaceName, m_options.faceName, LF_FACESIZE);
        HFONT font = CreateFontIndirectW(&wanted);
        if (font) {
            HGDIOBJ oldFont = SelectObject(memory, font);
            DrawTextW(memory, m_options.faceName, -1, &rc,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(memory, oldFont);
            DeleteObject(font);
        }
    }
    // The bitmap is taken out of the memory DC before the control paints with it, as a bitmap can
    // be selected into just one DC at a time.
    SelectObject(memory, oldBitmap);
    DeleteDC(memory);
    ::ReleaseDC(NULL, screen);
    ::InvalidateRect(box, NULL, FALSE);
}

// The colour pointed to, a field of m_options in both callers, changes only on IDOK. The picker is
// given the button's upper left corner in screen coordinates.
void CDlgOptions::PickColor(UINT buttonId, COLORREF* color)
{
    CDlgPickColor picker(*color, this);
    RECT button;
    ::GetWindowRect(::GetDlgItem(m_hWnd, buttonId), &button);
    picker.m_ptPos.x = button.left;
    picker.m_ptPos.y = button.top;
    if (picker.DoModal() != IDOK)
        return;
    *color = picker.m_crNew;
    DrawFontPreview(FALSE);
}

void CDlgOptions::OnTextColor()
{
    PickColor(IDC_OPT_TEXT_COLOR, &m_options.textColor);
}

void CDlgOptions::OnBackgroundColor()
{
    PickColor(IDC_OPT_BACK_COLOR, &m_options.backgroundColor);
}

void CDlgOptions::FillHardwareButtons()
{
    CComboBox* list = Combo(IDC_OPT_HWBUTTON);
    list->AddString(L"Off (Menu Only)");
    list->SetItemData(0, 0);
    HardwareButton buttons[MAX_HARDWARE_BUTTONS];
    int count = 0;
    HKEY keys;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kHardwareKeys, 0, KEY_READ, &keys) == ERROR_SUCCESS) {
        count = ReadHardwareButtons(keys, buttons);
        RegCloseKey(keys);
    }
    int sel = 0;
    for (int i = 0; i < count; i++) {
        int item = list->AddString(buttons[i].name);
        list->SetItemData(item, buttons[i].key);
        // A button with key 0 can't take the place of Off. A recorded key that no button has shows
        // as Off too, but stays in m_options until another entry is chosen.
        if (buttons[i].key == m_options.hwButtonKey && m_options.hwButtonKey)
            sel = item;
    }
    list->SetCurSel(sel);
}

void CDlgOptions::OnSelChangeHWButton()
{
    CComboBox* list = Combo(IDC_OPT_HWBUTTON);
    int sel = list->GetCurSel();
    m_options.hwButtonKey = sel > 0 ? (BYTE)list->GetItemData(sel) : 0;
}

void CDlgOptions::FillBellSounds()
{
    CComboBox* list = Combo(IDC_OPT_BEEP);
    WCHAR folder[MAX_PATH];
    WCHAR* end = GetAppFolder(folder);
    CStringArray names;
    if (end) {
        *end = 0;
        ListBellSounds(folder, &names);
    }
    for (int i = 0; i < names.GetSize(); i++)
        list->AddString(names[i]);
    // InsertString ignores any sorting, so the default is entry 0 whatever the sounds are called;
    // OnOK and the search below count on that.
    list->InsertString(0, kDefaultBeep);
    int sel = 0;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        WCHAR name[MAX_PATH];
        if (ReadRegistryText(key, kBeepValue, name, MAX_PATH)) {
            // The search stops short of entry 0, which stays selected if the saved name matches no
            // sound in the list.
            for (int i = list->GetCount() - 1; i >= 1 && !sel; i--)
                if (ComboText(IDC_OPT_BEEP, i).CompareNoCase(name) == 0)
                    sel = i;
        }
        RegCloseKey(key);
    }
    list->SetCurSel(sel);
}

// Stores just the bell sound; the other choices wait in m_options for GetOptions. If the key can't
// be opened, the dialog still ends with IDOK.
void CDlgOptions::OnOK()
{
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_WRITE, NULL,
                        &key, NULL) == ERROR_SUCCESS) {
        int sel = Combo(IDC_OPT_BEEP)->GetCurSel();
        CString name = sel > 0 ? ComboText(IDC_OPT_BEEP, sel) : CString();
        // The size is in bytes and includes the closing zero: a name of 4 characters takes (4 + 1)
        // * 2 = 10.
        RegSetValueExW(key, kBeepValue, 0, REG_SZ, (const BYTE*)(LPCWSTR)name,
                       (name.GetLength() + 1) * sizeof(WCHAR));
        RegCloseKey(key);
    }
    EndDialog(IDOK);
}

void CDlgOptions::OnMenuOK()
{
    OnOK();
}

void CDlgOptions::OnMenuCancel()
{
    EndDialog(IDCANCEL);
}

// Works from m_options alone, so it needs no window. Fields it doesn't assign, codePage among
// them, keep what dst already has, and underline is always cleared.
void CDlgOptions::GetOptions(TERMINAL_OPTIONS* dst) const
{
    lstrcpynW(dst->faceName, m_options.faceName, ARRAYSIZE(dst->faceName));
    dst->pointSize = m_options.pointSize;
    dst->charset = m_options.charset;
    dst->fontNumber = m_options.fontNumber;
    dst->textColor = m_options.textColor;
    dst->backgroundColor = m_options.backgroundColor;
    dst->scrollBackLines = m_options.scrollBackLines;
    dst->smartClick = m_options.smartClick;
    dst->alwaysAddEnter = m_options.alwaysAddEnter;
    dst->neverAddEnter = m_options.neverAddEnter;
    dst->hwButtonKey = m_options.hwButtonKey;
    dst->largeKeyPanel = m_options.largeKeyPanel;
    dst->underline = FALSE;
}

void CDlgOptions::ShowEnterRules()
{
    BOOL on = m_options.smartClick;
    CheckDlgButton(IDC_OPT_SMARTCLICK, on ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_ALWAYS_ENTER, on && m_options.alwaysAddEnter ? BST_CHECKED
                                                                        : BST_UNCHECKED);
    CheckDlgButton(IDC_OPT_NEVER_ENTER, on && m_options.neverAddEnter ? BST_CHECKED
                                                                      : BST_UNCHECKED);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPT_ALWAYS_ENTER), on);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_OPT_NEVER_ENTER), on);
}

void CDlgOptions::OnClickedSmartClick()
{
    m_options.smartClick = IsDlgButtonChecked(IDC_OPT_SMARTCLICK) == BST_CHECKED;
    // Both go back to FALSE on each click, whether smart click was turned on or off.
    m_options.alwaysAddEnter = FALSE;
    m_options.neverAddEnter = FALSE;
    ShowEnterRules();
}

// Always and Never exclude each other.
void CDlgOptions::SetClickedExclusive(UINT clicked, BOOL* flag, UINT other, BOOL* otherFlag)
{
    *flag = IsDlgButtonChecked(clicked) == BST_CHECKED;
    *otherFlag = FALSE;
    // CheckDlgButton raises no BN_CLICKED, so the other box's handler doesn't run and undo this.
    CheckDlgButton(other, BST_UNCHECKED);
}

void CDlgOptions::OnClickedAlwaysAddEnter()
{
    SetClickedExclusive(IDC_OPT_ALWAYS_ENTER, &m_options.alwaysAddEnter, IDC_OPT_NEVER_ENTER,
                        &m_options.neverAddEnter);
}

void CDlgOptions::OnClickedNeverAddEnter()
{
    SetClickedExclusive(IDC_OPT_NEVER_ENTER, &m_options.neverAddEnter, IDC_OPT_ALWAYS_ENTER,
                        &m_options.alwaysAddEnter);
}

void CDlgOptions::OnClickedLargePanel()
{
    m_options.largeKeyPanel = IsDlgButtonChecked(IDC_OPT_LARGE_PANEL) == BST_CHECKED;
}

void CDlgOptions::OnChangeScreenBuffer()
{
    // Setting up the spin in OnInitDialog raises EN_CHANGE too; while the dialog is still hidden
    // that isn't a user's input.
    if (!IsWindowVisible())
        return;
    // The buddy's number, which a user may type beyond the range.
    BOOL read = FALSE;
    UINT lines = ::GetDlgItemInt(m_hWnd, IDC_OPT_BUFFER, &read, FALSE);
    // An empty box isn't read, so the last good number stays; a number above MAX_SCROLL_BACK_LINES
    // is cut to it.
    if (read)
        m_options.scrollBackLines = lines < MAX_SCROLL_BACK_LINES ? lines : MAX_SCROLL_BACK_LINES;
}

// The editor writes "macro.txt" itself; nothing comes back.
void CDlgOptions::OnMacroConfig()
{
    CDlgMacroConfig editor(this);
    editor.DoModal();
}

// A tap beside the controls does nothing.
void CDlgOptions::OnLButtonDown(UINT, CPoint) {}

void CDlgOptions::LayOutFromTemplate(UINT templateId, int orientation, BOOL rebuildPreview)
{
    if (m_nOrientation == orientation)
        return;
    UpdateDialogScroll(m_hWnd, FALSE);
    RelayoutDialog(AfxGetResourceHandle(), m_hWnd, templateId);
    // Done after the move: an up-down control places itself against its buddy when attached, and
    // the buddy may just have got a new place.
    ReattachUpDownBuddies(m_hWnd, kUpDownBuddies);
    if (rebuildPreview)
        DrawFontPreview(TRUE);
    m_nOrientation = orientation;
}

void CDlgOptions::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // The screen's shape decides, not cx and cy: 240 by 320 is portrait, 320 by 240 landscape, and
    // equal sides are square.
    SIZE screen = GetScreenSize();
    if (screen.cy > screen.cx) {
        LayOutFromTemplate(IDD_OPTIONS, 1, TRUE);
    } else if (screen.cx > screen.cy) {
        // While the dialog is hidden the preview bitmap isn't made here: OnInitDialog relies on
        // there being none until it has shown the recorded point size.
        LayOutFromTemplate(IDD_OPTIONS_LANDSCAPE, -1, IsWindowVisible());
    } else {
        // A square screen keeps the current layout and scrolls it; the controls are narrowed and
        // moved only when UpdateDialogScroll returns nonzero.
        if (UpdateDialogScroll(m_hWnd, TRUE))
            AdjustForScrollBar(m_hWnd, kWidenForScroll, kMoveForScroll, TRUE);
        m_nOrientation = 0;
    }
}

void CDlgOptions::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    HandleDialogVScroll(m_hWnd, nSBCode, (int)nPos);
}
