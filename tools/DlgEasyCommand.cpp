/*
 * Runs a panel of picture keys with a command line below it and turns clicks and typed lines into
 * WM_SESSION_EVENT messages for the parent window. A press is matched against a table of
 * rectangles, shown by inverting the key and carried out on release by RunKey; a press beside the
 * keys drags the window. Text is converted to the session's code page before it is sent. The
 * command line's list is also the history, read from storage at the start and written back by
 * ClosePanel. The object deletes itself once its window is gone, so it must be created with new.
 */
#include "platform/win32.h"
#include <cstring>
#include "tools/DlgEasyCommand.h"
#include "app/DialogRoutines.h"
#include "app/MenuBar.h"
#include "app/Settings.h"
#include "resources/resource.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/SessionEvent.h"
#include "tools/EasyCommandHistory.h"

BEGIN_MESSAGE_MAP(CDlgEasyCommand, CDialog)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

namespace {

// These are indexes into the key rectangles, so a new key needs the same place here and in each
// layout. F1 to F12 take 9 to 20, which is why KEY_CAPTURE is 21.
enum
{
    KEY_BREAK = 0,
    KEY_F1 = 9,
    KEY_CAPTURE = 21,
    KEY_XMODEM_UPLOAD = 22,
    KEY_XMODEM_DOWNLOAD = 23,
    KEY_PASTE = 24,
    KEY_SEND = 25,
    KEY_CLOSE = 26,
};

// The keys before F1, in picture order.
const UINT kEditingKeys[KEY_F1] = {VK_CANCEL, VK_TAB, VK_ESCAPE, VK_INSERT, VK_DELETE,
                                   VK_HOME, VK_END, VK_PRIOR, VK_NEXT};

// The picture is drawn unscaled at 0,0, so its pixel coordinates serve directly as client
// coordinates for the hit test.
struct KeyLayout
{
    UINT bitmap;
    RECT keys[EASY_COMMAND_KEYS];
};

// The constructor picks an entry by its position: normal, large, high resolution, then large in
// high resolution. Within an entry the rectangles follow the key numbers above.
const KeyLayout kLayouts[4] = {
    {IDB_KEY_PANEL,
     {{3, 8, 29, 15}, {33, 8, 48, 15}, {49, 8, 64, 15}, {68, 8, 83, 15}, {84, 8, 99, 15},
      {100, 8, 115, 15}, {116, 8, 131, 15}, {135, 8, 155, 15}, {156, 8, 176, 15},
      {3, 19, 16, 26}, {17, 19, 30, 26}, {31, 19, 44, 26}, {45, 19, 58, 26},
      {62, 19, 75, 26}, {76, 19, 89, 26}, {90, 19, 103, 26}, {104, 19, 117, 26},
      {121, 19, 134, 26}, {135, 19, 148, 26}, {149, 19, 162, 26}, {163, 19, 176, 26},
      {3, 32, 18, 39}, {21, 32, 36, 39}, {37, 32, 52, 39}, {70, 32, 153, 39},
      {156, 32, 176, 39}, {167, 0, 179, 5}}},
    {IDB_KEY_PANEL_LARGE,
     {{3, 13, 31, 28}, {35, 13, 58, 28}, {59, 13, 82, 28}, {86, 13, 107, 28},
      {108, 13, 129, 28}, {130, 13, 151, 28}, {152, 13, 173, 28}, {177, 13, 200, 28},
      {201, 13, 224, 28},
      {3, 32, 20, 47}, {21, 32, 38, 47}, {39, 32, 56, 47}, {57, 32, 74, 47},
      {78, 32, 95, 47}, {96, 32, 113, 47}, {114, 32, 131, 47}, {132, 32, 149, 47},
      {153, 32, 170, 47}, {171, 32, 188, 47}, {189, 32, 206, 47}, {207, 32, 224, 47},
      {3, 54, 26, 69}, {30, 54, 53, 69}, {54, 54, 77, 69}, {105, 54, 192, 69},
      {196, 54, 224, 69}, {202, 0, 227, 10}}},
    {IDB_KEY_PANEL_HIRES,
     {{0, 14, 55, 32}, {60, 14, 92, 32}, {93, 14, 125, 32}, {130, 14, 162, 32},
      {163, 14, 195, 32}, {196, 14, 228, 32}, {229, 14, 261, 32}, {266, 14, 306, 32},
      {307, 14, 347, 32},
      {4, 36, 31, 54}, {32, 36, 59, 54}, {60, 36, 87, 54}, {88, 36, 115, 54},
      {120, 36, 147, 54}, {148, 36, 175, 54}, {176, 36, 203, 54}, {204, 36, 231, 54},
      {236, 36, 263, 54}, {264, 36, 291, 54}, {292, 36, 319, 54}, {320, 36, 347, 54},
      {4, 62, 36, 80}, {41, 62, 73, 80}, {74, 62, 106, 80}, {156, 62, 301, 80},
      {302, 62, 347, 80}, {326, 0, 351, 10}}},
    {IDB_KEY_PANEL_LARGE_HIRES,
     {{0, 24, 66, 58}, {70, 24, 115, 58}, {116, 24, 161, 58}, {165, 24, 210, 58},
      {211, 24, 256, 58}, {257, 24, 302, 58}, {303, 24, 348, 58}, {352, 24, 402, 58},
      {403, 24, 453, 58},
      {4, 62, 40, 96}, {41, 62, 77, 96}, {78, 62, 114, 96}, {115, 62, 151, 96},
      {155, 62, 191, 96}, {192, 62, 228, 96}, {229, 62, 265, 96}, {266, 62, 302, 96},
      {306, 62, 342, 96}, {343, 62, 379, 96}, {380, 62, 416, 96}, {417, 62, 453, 96},
      {4, 106, 54, 140}, {58, 106, 108, 140}, {109, 106, 159, 140}, {197, 106, 392, 140},
      {393, 106, 453, 140}, {407, 0, 457, 20}}},
};

const int kMaxHistory = EASY_COMMAND_ENTRIES;

// An empty rectangle contains no point, so Inside is false for it everywhere.
const RECT kNoKey = {0, 0, 0, 0};

// The right and bottom edges are outside: {3, 8, 29, 15} takes x from 3 to 28 and y from 8 to 14.
BOOL Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A control's or list item's text read by its length.
CString WindowText(HWND hwnd)
{
    CString text;
    int n = GetWindowTextLengthW(hwnd);
    if (n <= 0)
        return text;
    WCHAR* buffer = text.GetBuffer(n + 1);
    if (!buffer)
        return text;
    GetWindowTextW(hwnd, buffer, n + 1);
    text.ReleaseBuffer();
    return text;
}

CString ListItemText(HWND combo, int index)
{
    CString text;
    LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (n == CB_ERR || n <= 0)
        return text;
    WCHAR* buffer = text.GetBuffer((int)n + 1);
    if (!buffer)
        return text;
    // If the list box call fails, the text still ends at the first character and the result is
    // empty.
    buffer[0] = 0;
    SendMessageW(combo, CB_GETLBTEXT, index, (LPARAM)buffer);
    buffer[n] = 0;
    text.ReleaseBuffer();
    return text;
}

} // namespace

CDlgEasyCommand::CDlgEasyCommand(CWnd* parent, UINT codePage, BOOL largePanel)
    : CDialog(IDD_EASY_COMMAND, parent), m_nCodePage(codePage), m_bDragging(FALSE),
      m_rcPressed(kNoKey), m_nPressedKey(-1), m_pParent(parent), m_hBitmap(NULL)
{
    m_bFullScreen = FALSE;
    m_ptLast.x = m_ptLast.y = 0;
    // A high resolution screen with the large panel gives 2 + 1 = 3, the last layout. The choice
    // is made once; OnInitDialog loads the matching picture later.
    const KeyLayout& layout = kLayouts[(IsHighDpiScreen() ? 2 : 0) + (largePanel ? 1 : 0)];
    m_nBitmapId = layout.bitmap;
    memcpy(m_rcKeys, layout.keys, sizeof m_rcKeys);
}

CDlgEasyCommand::~CDlgEasyCommand()
{
    if (m_hBitmap)
        DeleteObject(m_hBitmap);
}

BOOL CDlgEasyCommand::Create()
{
    return CDialog::Create(IDD_EASY_COMMAND, m_pParent);
}

void CDlgEasyCommand::PostNcDestroy()
{
    // Last step of the window's destruction; pointers to the panel are dead from here on.
    delete this;
}

HWND CDlgEasyCommand::CommandLine() const
{
    return ::GetDlgItem(m_hWnd, IDC_EASY_COMMAND_LINE);
}

BOOL CDlgEasyCommand::OnInitDialog()
{
    CDialog::OnInitDialog();
    DestroyMenuBars(m_hWnd);
    LoadHistory();
    HWND combo = CommandLine();
    ::SendMessageW(combo, CB_LIMITTEXT, EASY_COMMAND_CHARS, 0);
    m_hBitmap = (HBITMAP)LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(m_nBitmapId),
                                    IMAGE_BITMAP, 0, 0, 0);
    BITMAP bm = {};
    if (m_hBitmap)
        GetObjectW(m_hBitmap, sizeof bm, &bm);
    int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    RECT rc;
    ::GetWindowRect(combo, &rc);
    int h = rc.bottom - rc.top;
    ::MoveWindow(combo, 2 * bx, bm.bmHeight, bm.bmWidth - 4 * bx, h, TRUE);
    int panel = h + 2 * by + bm.bmHeight + 2 * bx;
    MoveWindow(0, GetSystemMetrics(SM_CYSCREEN) - panel, bm.bmWidth + 2 * bx, panel);
    return TRUE;
}

void CDlgEasyCommand::OnPaint()
{
    CPaintDC dc(this);
    FillRect(dc.m_hDC, &dc.m_ps.rcPaint, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (!m_hBitmap)
        return;
    HDC memory = CreateCompatibleDC(dc.m_hDC);
    HGDIOBJ old = SelectObject(memory, m_hBitmap);
    BITMAP bm = {};
    GetObjectW(m_hBitmap, sizeof bm, &bm);
    BitBlt(dc.m_hDC, 0, 0, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
    // The picture must leave the memory DC before that is deleted, as it is selected again at the
    // next paint and deleted in the destructor.
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Inverting twice restores the picture, so a pressed key needs exactly one more call before
// m_rcPressed is cleared.
void CDlgEasyCommand::InvertPressed()
{
    HDC dc = ::GetDC(m_hWnd);
    InvertRect(dc, &m_rcPressed);
    ::ReleaseDC(m_hWnd, dc);
}

void CDlgEasyCommand::OnLButtonDown(UINT, CPoint point)
{
    // A drag is assumed until a key is hit. Capture keeps the moves and the release coming when
    // the pointer leaves the panel.
    m_bDragging = TRUE;
    m_ptLast = point;
    ::ClientToScreen(m_hWnd, &m_ptLast);
    m_nPressedKey = -1;
    SetCapture();
    m_rcPressed = kNoKey;
    for (int i = 0; i < EASY_COMMAND_KEYS; i++) {
        if (Inside(m_rcKeys[i], point)) {
            m_rcPressed = m_rcKeys[i];
            m_bDragging = FALSE;
            m_nPressedKey = i;
            InvertPressed();
            break;
        }
    }
}

void CDlgEasyCommand::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!(nFlags & MK_LBUTTON))
        return;
    if (m_nPressedKey >= 0) {
        // Leaving the key cancels the press for good: m_bDragging is already FALSE, so coming back
        // to the key or moving on does nothing until the next press.
        if (!Inside(m_rcPressed, point)) {
            InvertPressed();
            m_nPressedKey = -1;
            m_rcPressed = kNoKey;
        }
        return;
    }
    if (!m_bDragging)
        return;
    // Client coordinates shift with the window, so the distance is taken on the screen: from
    // 100,200 to 105,198 moves the panel 5 right and 2 up.
    POINT now = point;
    ::ClientToScreen(m_hWnd, &now);
    RECT rc;
    GetWindowRect(&rc);
    ::MoveWindow(m_hWnd, rc.left + now.x - m_ptLast.x, rc.top + now.y - m_ptLast.y,
                 rc.right - rc.left, rc.bottom - rc.top, FALSE);
    m_ptLast = now;
}

void CDlgEasyCommand::OnLButtonUp(UINT, CPoint point)
{
    if (::GetCapture() == m_hWnd)
        ReleaseCapture();
    // The press is copied and cleared before RunKey, because the close key deletes this object and
    // no member may be touched afterwards.
    int key = m_nPressedKey;
    if (key >= 0)
        InvertPressed();
    m_nPressedKey = -1;
    m_rcPressed = kNoKey;
    m_bDragging = FALSE;
    if (key >= 0)
        RunKey(key, point);
}

// Waits until the parent has handled the message. Callers free their text right after, so a parent
// that needs it longer must copy it.
void CDlgEasyCommand::SendToParent(WPARAM code, LPARAM argument)
{
    if (m_pParent)
        ::SendMessageW(m_pParent->m_hWnd, WM_SESSION_EVENT, code, argument);
}

// The close key destroys the object: nothing of it may be used after.
void CDlgEasyCommand::RunKey(int key, POINT at)
{
    // Editing and function keys wait for the parent through SendToParent; capture and XModem are
    // posted, so the parent handles them after this call instead of inside it.
    HWND parent = m_pParent ? m_pParent->m_hWnd : NULL;
    if (key < KEY_F1) {
        SendToParent(SE_SEND_KEY, kEditingKeys[key]);
    } else if (key < KEY_CAPTURE) {
        // Key 9 gives VK_F1 and key 20 gives VK_F12, as the function key codes are consecutive.
        SendToParent(SE_SEND_KEY, VK_F1 + (key - KEY_F1));
    } else if (key == KEY_CAPTURE) {
        ::PostMessageW(parent, WM_SESSION_EVENT, SE_TOGGLE_CAPTURE, 0);
    } else if (key == KEY_XMODEM_UPLOAD) {
        ChooseXModem(at);
    } else if (key == KEY_XMODEM_DOWNLOAD) {
        ::PostMessageW(parent, WM_SESSION_EVENT, SE_XMODEM_DOWNLOAD, 0);
    } else if (key == KEY_PASTE) {
        Paste();
    } else if (key == KEY_SEND) {
        SendCommandLine();
    } else if (key == KEY_CLOSE) {
        ClosePanel();
    }
}

void CDlgEasyCommand::ChooseXModem(POINT at)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuW(menu, MF_STRING, 1, L"XModem");
    AppendMenuW(menu, MF_STRING, 2, L"XModem-1K");
    ::ClientToScreen(m_hWnd, &at);
    // The result is the chosen id, or 0 when the menu is dismissed, so the ids start at 1. The
    // event carries id - 1: 0 for XModem, 1 for XModem-1K.
    UINT id = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, m_hWnd, NULL);
    DestroyMenu(menu);
    if (id && m_pParent)
        ::PostMessageW(m_pParent->m_hWnd, WM_SESSION_EVENT, SE_XMODEM_UPLOAD, id - 1);
}

// A line converted to the session's code page, then Enter; a line that
// converts to nothing is skipped. An empty line sends Enter alone.
void CDlgEasyCommand::SendLine(const WCHAR* text, int length)
{
    if (length > 0) {
        // The first call only measures. With an explicit length the count is in bytes and has no
        // terminator, hence the extra byte and the zero stored below.
        int n = WideCharToMultiByte(m_nCodePage, 0, text, length, NULL, 0, NULL, NULL);
        char* bytes = n > 0 ? new char[n + 1] : NULL;
        if (!bytes)
            return;
        WideCharToMultiByte(m_nCodePage, 0, text, length, bytes, n, NULL, NULL);
        bytes[n] = 0;
        SendToParent(SE_SEND_STRING, (LPARAM)bytes);
        delete[] bytes;
    }
    SendToParent(SE_SEND_KEY, VK_RETURN);
}

void CDlgEasyCommand::Paste()
{
    if (!::OpenClipboard(m_hWnd))
        return;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const WCHAR* text = data ? (const WCHAR*)GlobalLock(data) : NULL;
    if (text) {
        const WCHAR* line = text;
        const WCHAR* p = text;
        // Lines end at a carriage return and the line feeds after it are skipped; a line feed
        // elsewhere stays in the text. "a\r\n\r\nb" sends a with Enter, Enter alone, then b with
        // Enter.
        for (; *p; p++) {
            if (*p != L'\r')
                continue;
            SendLine(line, (int)(p - line));
            while (p[1] == L'\n')
                p++;
            line = p + 1;
        }
        // Sends a last line that has no carriage return. Text ending in one leaves p equal to
        // line, so no extra Enter goes out.
        if (p > line)
            SendLine(line, (int)(p - line));
        // The clipboard still owns the data: it is unlocked here but not freed.
        GlobalUnlock(data);
    }
    CloseClipboard();
}

void CDlgEasyCommand::SendCommandLine()
{
    HWND combo = CommandLine();
    CString text = WindowText(combo);
    if (!text.IsEmpty()) {
        // A length of -1 counts the terminator, so n must exceed 1 for there to be any text.
        // Unlike SendLine, this goes on to send Enter when the conversion fails.
        int n = WideCharToMultiByte(m_nCodePage, 0, text, -1, NULL, 0, NULL, NULL);
        char* bytes = n > 1 ? new char[n] : NULL;
        if (bytes) {
            WideCharToMultiByte(m_nCodePage, 0, text, -1, bytes, n, NULL, NULL);
            SendToParent(SE_SEND_STRING, (LPARAM)bytes);
            delete[] bytes;
        }
        LRESULT found = ::SendMessageW(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCWSTR)text);
        // Index 0 means the line already heads the list. Any other match is removed and put back
        // on top, and CB_ERR means a new line. The search ignores case, so "LS" matches "ls".
        if (found != 0) {
            if (found != CB_ERR)
                ::SendMessageW(combo, CB_DELETESTRING, found, 0);
            ::SendMessageW(combo, CB_INSERTSTRING, 0, (LPARAM)(LPCWSTR)text);
            LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
            // At most one entry is added per call, so dropping the last one, the least recently
            // used, is enough to hold a list at the limit.
            if (count > kMaxHistory)
                ::SendMessageW(combo, CB_DELETESTRING, count - 1, 0);
        }
        ::SendMessageW(combo, CB_SETCURSEL, (WPARAM)-1, 0);
    }
    SendToParent(SE_SEND_KEY, VK_RETURN);
}

// Takes Enter for the whole panel, whichever control has the focus, and returns TRUE so that the
// dialog does not treat it as its default button.
BOOL CDlgEasyCommand::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        SendCommandLine();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CDlgEasyCommand::ClosePanel()
{
    // The order is fixed: the history is read from the list while the window exists, the parent is
    // told while the object exists, and DestroyWindow ends in PostNcDestroy, which deletes it.
    SaveHistory();
    SendToParent(SE_PANEL_CLOSED, 0);
    DestroyWindow();
}

void CDlgEasyCommand::LoadHistory()
{
    CString history;
    if (!ReadEasyCommands(&history))
        return;
    HWND combo = CommandLine();
    int start = 0;
    // Entries are divided by carriage returns: "ls\rpwd\r" yields "ls" at 0, "pwd" at 3, and stops
    // at 7. A last entry without one runs to the end of the text.
    while (start < history.GetLength()) {
        int cr = history.Find(L'\r', start);
        if (cr < 0)
            cr = history.GetLength();
        ::SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)(LPCWSTR)history.Mid(start, cr - start));
        start = cr + 1;
    }
}

void CDlgEasyCommand::SaveHistory()
{
    HWND combo = CommandLine();
    CString history;
    LRESULT count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; i++) {
        CString entry = ListItemText(combo, i);
        if (!entry.IsEmpty())
            history += entry + L"\r";
    }
    // An empty list writes nothing, so a history stored earlier stays as it is.
    if (history.IsEmpty())
        return;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, NULL, 0, KEY_SET_VALUE, NULL,
                        &key, NULL) != ERROR_SUCCESS)
        return;
    // The size is in bytes and includes the terminator: "ls\r" is (3 + 1) * 2 = 8.
    RegSetValueExW(key, L"EasyCommands", 0, REG_SZ, (const BYTE*)(LPCWSTR)history,
                   (history.GetLength() + 1) * sizeof(WCHAR));
    RegCloseKey(key);
}
