// A terminal on a hidden owner window sized to a number of cells of the
// built-in 6 x 10 font, fed the way a session feeds it. The owner records
// the session events the terminal sends (replies, column switches).
#pragma once
#include "platform/win32.h"
#include <functional>
#include <string>
#include <vector>
#include "terminal/Terminal.h"

struct TermEvent {
    WPARAM code;
    std::string text;   // SE_SEND_STRING
    LPARAM value;       // SE_COLUMN_MODE
};

class CTermHarness {
public:
    // Built-in font 0, code page 1252, auto-wrap off, 100 scroll-back lines.
    static TERMINAL_OPTIONS DefaultOptions();
    // The options of code page 932 (character set 128, double byte).
    static void UseShiftJis(TERMINAL_OPTIONS* options);

    CTermHarness() = default;
    CTermHarness(const CTermHarness&) = delete;
    CTermHarness& operator=(const CTermHarness&) = delete;
    ~CTermHarness();

    // An owner of exactly columns x rows cells; visible owners paint.
    BOOL Create(int columns, int rows, const TERMINAL_OPTIONS& options, BOOL visible = FALSE);

    // Blocks through the current byte handler under the lock, then
    // KeepCursorVisible and FlushInvalidRect, as a session does.
    void Feed(const void* data, size_t n, size_t block = 1024);
    void Feed(const std::string& bytes) { Feed(bytes.data(), bytes.size()); }

    // Screen row (not scroll-back): cell bytes with trailing blanks cut.
    std::string Row(int row) const;
    // The same as UTF-8: cells converted from the code page, pairs as one
    // character.
    std::string RowUtf8(int row) const;
    // The row's attribute words in hexadecimal, blank-separated.
    std::string RowAttrs(int row) const;
    CellAttr Attr(int row, int column) const;
    int CursorRow() const;
    int CursorColumn() const;
    std::vector<std::string> Replies() const;
    std::vector<int> ColumnModes() const;

    static int CellWidth();
    static int CellHeight();

    CTerminal* term = nullptr;
    HWND owner = NULL;
    std::vector<TermEvent> events;
    // Runs on the owner's thread for every session event after recording.
    std::function<void(WPARAM code, LPARAM lParam)> onEvent;

private:
    const CTermLine* ScreenLine(int row) const;
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};
