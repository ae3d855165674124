// Shows what the renderer draws: one window per built-in font with the 16
// colours as text and background, the attributes and the line-drawing
// set. Run it under an X display and take a screenshot.
//   render_showcase.exe [seconds]   (default 5)
#include "platform/win32.h"
#include <cstdlib>
#include <cstring>
#include "terminal/Terminal.h"

namespace {

const WCHAR kClassName[] = L"VexaroRenderShowcase";

LRESULT CALLBACK ShowcaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Still NULL for messages that arrive while the window is being created, because
    // CreateShowcase stores the pointer after the terminal exists.
    CTerminal* term = reinterpret_cast<CTerminal*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint run even without a terminal; otherwise the area would stay
        // invalid and WM_PAINT would keep coming.
        HDC hdc = BeginPaint(hwnd, &ps);
        if (term != NULL)
            term->Paint(hdc, &ps.rcPaint);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The length comes from strlen, so a text cannot contain a NUL byte. Bytes from 0x80 up pass
// unchanged.
void FeedText(CTerminal* term, HWND hwnd, const char* text)
{
    term->Feed(hwnd, reinterpret_cast<const BYTE*>(text), (int)strlen(text));
}

// Every palette entry as foreground (CSI = n F), then as background
// (CSI = n G) under the entry 15 - n, each marked with its number.
void FeedPalette(CTerminal* term, HWND hwnd)
{
    // wsprintfA gets no buffer size. The longest cell text is 18 characters plus the terminator,
    // so 48 leaves room.
    char cell[48];
    for (int n = 0; n < 16; n++) {
        wsprintfA(cell, "\x1b[=%dF%02d\x1b[0m ", n, n);
        FeedText(term, hwnd, cell);
    }
    FeedText(term, hwnd, "\r\n");
    for (int n = 0; n < 16; n++) {
        // For n = 3 this is background 3 with text colour 12, marked 03. As 15 is odd, n and 15 -
        // n are never equal, so the number never has the colour of its own background.
        wsprintfA(cell, "\x1b[=%dG\x1b[=%dF%02d\x1b[0m ", n, 15 - n, n);
        FeedText(term, hwnd, cell);
    }
    FeedText(term, hwnd, "\r\n");
}

// The other phase of blinking text: the cells it covers inverted, as the
// blink timer leaves them every other tick.
void FeedInverted(CTerminal* term, HWND hwnd, const char* text)
{
    // Taken before the text is fed: this column and the cursor's column afterwards are the two
    // edges of the rectangle. The text must therefore stay on one line.
    int first = term->m_nCursorColumn;
    FeedText(term, hwnd, text);
    // Lines and columns become pixels relative to the view. Columns 40 to 45 with a cell width of
    // 6 give 240 to 270; the escape sequences add nothing, as they do not move the cursor.
    int y = (term->m_nCursorLine - term->m_nViewTop) * term->m_cyCell;
    RECT cells = { (first - term->m_nFirstColumn) * term->m_cxCell, y,
                   (term->m_nCursorColumn - term->m_nFirstColumn) * term->m_cxCell,
                   y + term->m_cyCell };
    term->InvertArea(&cells);
}

void FeedShowcase(CTerminal* term, HWND hwnd, int font)
{
    char title[64];
    wsprintfA(title, "Built-in font %d: %d x %d cells\r\n", font, term->m_cxCell, term->m_cyCell);
    FeedText(term, hwnd, title);
    FeedPalette(term, hwnd);
    // The blinking word comes twice, around a slash, so that one still picture shows both phases.
    FeedText(term, hwnd,
             "plain \x1b[1mbold\x1b[0m \x1b[31mred \x1b[1mbold red\x1b[0m "
             "\x1b[4munderline\x1b[0m \x1b[7mreverse\x1b[0m \x1b[5mblink\x1b[0m/");
    FeedInverted(term, hwnd, "\x1b[5mblink\x1b[0m");
    FeedText(term, hwnd, " \x1b[1;4;33;44mall at once\x1b[0m\r\n");
    // ESC(0 switches to the line-drawing set and ESC(B back to ASCII. The characters from ` to ~
    // appear once in each set for comparison, and the frame is built from the same letters.
    FeedText(term, hwnd,
             "\x1b(0lqqqqwqqqqk\x1b(B  DEC: \x1b(0`abcdefghijklmnopqrstuvwxyz{|}~\x1b(B\r\n"
             "\x1b(0x\x1b(B ab \x1b(0x\x1b(B cd \x1b(0x\x1b(B  text: `abcdefghijklmnopqrstuvwxyz{|}~\r\n"
             "\x1b(0tqqqqnqqqqu\x1b(B  \x1b[32mgreen \x1b(0lqk\x1b(B\x1b[0m \x1b[7m\x1b(0mqj\x1b(B\x1b[0m\r\n"
             "\x1b(0mqqqqvqqqqj\x1b(B  scan lines \x1b(0opqrs\x1b(B\r\n");
    // Bytes 0x80 to 0x9F are control codes in Latin-1 and characters in code page 1252, which
    // CreateShowcase selects.
    FeedText(term, hwnd, "Latin-1: \xe4\xf6\xfc \xdf \xe9 \xe7 \xa3 \xa5 \xa9 \xb1 \xb5 \xbf"
                         "  cp1252: \x80 \x84 \x85 \x89 \x8a \x8c \x99 \x9c \x9f\r\n");
}

// Returns NULL and leaves *term untouched if the window cannot be created. Otherwise the caller
// has to destroy the window and delete the terminal.
HWND CreateShowcase(HINSTANCE instance, int font, int y, int height, CTerminal** term)
{
    HWND hwnd = CreateWindowExW(0, kClassName, L"Vexaro showcase", WS_POPUP | WS_VISIBLE,
                                0, y, 640, height, NULL, NULL, instance, NULL);
    if (hwnd == NULL)
        return NULL;
    TERMINAL_OPTIONS options;
    // Options not set below are zero.
    memset(&options, 0, sizeof(options));
    options.pointSize = 7;
    options.codePage = 1252;
    options.fontNumber = font + 1;
    options.textColor = RGB(0xFF, 0xFF, 0xFF);
    options.backgroundColor = RGB(0x00, 0x00, 0x40);
    options.scrollBackLines = 100;
    *term = new CTerminal(hwnd, 640, height, &options);
    if (*term == NULL)
        return hwnd;
    // Stored before the repaint is requested, so that WM_PAINT finds the terminal.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(*term));
    FeedShowcase(*term, hwnd, font);
    InvalidateRect(hwnd, NULL, FALSE);
    return hwnd;
}

}  // namespace

int main(int argc, char** argv)
{
    HINSTANCE instance = GetModuleHandleW(NULL);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ShowcaseProc;
    wc.hInstance = instance;
    wc.lpszClassName = kClassName;
    if (!RegisterClassW(&wc))
        return 1;
    CTerminal* sixByTen = NULL;
    CTerminal* eightBySixteen = NULL;
    // The windows lie below each other, 0 to 120 and 130 to 330, so one screenshot holds both.
    HWND first = CreateShowcase(instance, 0, 0, 120, &sixByTen);
    HWND second = CreateShowcase(instance, 1, 130, 200, &eightBySixteen);
    if (first == NULL || second == NULL || sixByTen == NULL || eightBySixteen == NULL
        || !sixByTen->HasFont() || !eightBySixteen->HasFont())
        return 1;
    // An argument that is not a number counts as 0, which ends the show almost at once.
    int seconds = argc > 1 ? atoi(argv[1]) : 5;
    SetTimer(first, 1, seconds * 1000, NULL);
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&msg, NULL, 0, 0) > 0)
        DispatchMessageW(&msg);
    // The windows go first, because their window procedure uses the terminals through the stored
    // pointers.
    DestroyWindow(first);
    DestroyWindow(second);
    delete sixByTen;
    delete eightBySixteen;
    return 0;
}
