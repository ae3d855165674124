/*
 * Runs a terminal on an owner window and turns its state into strings and numbers that tests can
 * compare. Create makes the window first and then the terminal on it; Feed and the readers need
 * both. Session events come back through the window procedure, which stores them in the events
 * list before it calls the test's hook. The readers take no lock, so they belong after feeding has
 * ended.
 */
#include "platform/win32.h"
#include <cstdio>
#include "terminal/BitmapFont.h"
#include "terminal/SessionEvent.h"
#include "TermHarness.h"

namespace {

const WCHAR kOwnerClass[] = L"VexaroTermHarnessOwner";

BitmapFontInfo FirstFont()
{
    BitmapFontInfo info = {};
    GetBitmapFontInfo(0, &info);
    return info;
}

void AppendUtf8(std::string* out, UINT codePage, const char* bytes, int n)
{
    // Holds the result of one cell or one pair; a failed conversion appends nothing.
    WCHAR wide[4];
    int length = MultiByteToWideChar(codePage, 0, bytes, n, wide, 4);
    char utf8[16];
    int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8, sizeof(utf8), NULL, NULL);
    out->append(utf8, size > 0 ? size : 0);
}

void CutTrailingBlanks(std::string* text)
{
    size_t end = text->find_last_not_of(' ');
    text->resize(end == std::string::npos ? 0 : end + 1);
}

}  // namespace

TERMINAL_OPTIONS CTermHarness::DefaultOptions()
{
    TERMINAL_OPTIONS options = {};
    options.charset = 0;
    options.codePage = 1252;
    options.fontNumber = 1;
    options.textColor = RGB(0xFF, 0xFF, 0xFF);
    options.backgroundColor = RGB(0x00, 0x00, 0x40);
    options.scrollBackLines = 100;
    options.smartClick = TRUE;
    return options;
}

void CTermHarness::UseShiftJis(TERMINAL_OPTIONS* options)
{
    options->charset = 128;
    options->codePage = 932;
    options->doubleByte = TRUE;
}

int CTermHarness::CellWidth()
{
    return (int)FirstFont().cellWidth;
}

int CTermHarness::CellHeight()
{
    return (int)FirstFont().cellHeight;
}

LRESULT CALLBACK CTermHarness::OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until Create has stored the pointer, so messages sent while the window is being created
    // get default handling.
    CTermHarness* self = (CTermHarness*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
    if (msg == WM_PAINT && self && self->term) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        // Another thread may be feeding, so painting holds the terminal's lock.
        self->term->Lock();
        self->term->Paint(dc, &ps.rcPaint);
        self->term->Unlock();
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg != WM_SESSION_EVENT || !self)
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    // The text is copied here, so the record does not depend on the sender's buffer afterwards.
    if (wParam == SE_SEND_STRING)
        self->events.push_back({ wParam, (const char*)lParam, 0 });
    else if (wParam == SE_COLUMN_MODE)
        self->events.push_back({ wParam, std::string(), lParam });
    if (self->onEvent)
        self->onEvent(wParam, lParam);
    return 0;
}

BOOL CTermHarness::Create(int columns, int rows, const TERMINAL_OPTIONS& options, BOOL visible)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = kOwnerClass;
    // Later harnesses in the same process find the class already registered; the result is ignored
    // because the first registration still serves.
    RegisterClassW(&wc);
    // A popup without borders has a client area of the full window size, so 40 columns of 6 pixels
    // need just 240.
    int width = columns * CellWidth();
    int height = rows * CellHeight();
    owner = CreateWindowExW(0, kOwnerClass, L"Terminal", WS_POPUP | (visible ? WS_VISIBLE : 0),
                            0, 0, width, height, NULL, NULL, GetModuleHandleW(NULL), NULL);
    if (!owner)
        return FALSE;
    SetWindowLongPtrW(owner, GWLP_USERDATA, (LONG_PTR)this);
    term = new CTerminal(owner, width, height, &options);
    return term != nullptr;
}

CTermHarness::~CTermHarness()
{
    // The terminal goes first because it was created on this window.
    delete term;
    if (owner)
        DestroyWindow(owner);
}

void CTermHarness::Feed(const void* data, size_t n, size_t block)
{
    const BYTE* bytes = (const BYTE*)data;
    // With the default block, 2500 bytes go in as 1024, 1024 and 452. A block of zero would never
    // advance.
    for (size_t done = 0; done < n; done += block) {
        size_t count = n - done < block ? n - done : block;
        term->Lock();
        // The handler is read anew for each byte, so a switch made by one byte applies to the
        // next.
        for (size_t i = 0; i < count; i++)
            term->m_pfnByteHandler(term, bytes[done + i]);
        term->KeepCursorVisible();
        term->Unlock();
        term->FlushInvalidRect(owner);
    }
}

const CTermLine* CTermHarness::ScreenLine(int row) const
{
    int index = term->m_nScreenTop + row;
    return index >= 0 && index < term->m_lines.count ? term->m_lines.data[index] : NULL;
}

std::string CTermHarness::Row(int row) const
{
    const CTermLine* line = ScreenLine(row);
    std::string text = line ? std::string(line->chars, line->length) : std::string();
    CutTrailingBlanks(&text);
    return text;
}

std::string CTermHarness::RowUtf8(int row) const
{
    const CTermLine* line = ScreenLine(row);
    std::string text;
    for (int c = 0; line && c < line->length; c++) {
        // A lead byte in the last cell has no trail to join, so it is converted alone.
        int n = (line->attrs[c] & ATTR_LEAD_BYTE) && c + 1 < line->length ? 2 : 1;
        AppendUtf8(&text, term->m_options.codePage, line->chars + c, n);
        c += n - 1;
    }
    CutTrailingBlanks(&text);
    return text;
}

std::string CTermHarness::RowAttrs(int row) const
{
    const CTermLine* line = ScreenLine(row);
    std::string text;
    for (int c = 0; line && c < line->length; c++) {
        char word[16];
        snprintf(word, sizeof(word), c ? " %08lx" : "%08lx", (unsigned long)line->attrs[c]);
        text += word;
    }
    return text;
}

CellAttr CTermHarness::Attr(int row, int column) const
{
    const CTermLine* line = ScreenLine(row);
    // A cell that does not exist reads as 0, just like a plain one.
    return line && column < line->length ? line->attrs[column] : 0;
}

int CTermHarness::CursorRow() const
{
    return term->m_nCursorLine - term->m_nScreenTop;
}

int CTermHarness::CursorColumn() const
{
    return term->m_nCursorColumn;
}

std::vector<std::string> CTermHarness::Replies() const
{
    std::vector<std::string> replies;
    for (const TermEvent& e : events) {
        if (e.code == SE_SEND_STRING)
            replies.push_back(e.text);
    }
    return replies;
}

std::vector<int> CTermHarness::ColumnModes() const
{
    std::vector<int> modes;
    for (const TermEvent& e : events) {
        if (e.code == SE_COLUMN_MODE)
            modes.push_back((int)e.value);
    }
    return modes;
}
