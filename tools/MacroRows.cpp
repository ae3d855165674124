#include "platform/win32.h"
#include <climits>
#include <cstring>
#include "tools/MacroRows.h"
#include "app/FileRoutines.h"

namespace {

const WCHAR kNewSubMenuName[] = L"New Sub-Menu Name";

BOOL IsLine(const char* line, int length, const char* text)
{
    return length == (int)strlen(text) && memcmp(line, text, length) == 0;
}

CString AnsiText(const char* line, int length)
{
    CString text;
    int n = length > 0 ? MultiByteToWideChar(CP_ACP, 0, line, length, NULL, 0) : 0;
    WCHAR* buffer = n > 0 ? text.GetBuffer(n + 1) : NULL;
    if (buffer) {
        MultiByteToWideChar(CP_ACP, 0, line, length, buffer, n);
        buffer[n] = 0;
        text.ReleaseBuffer(n);
    }
    return text;
}

// The row's line with its CR LF, into out when not NULL (with room for a
// NUL after it); its length, or -1 when the text cannot be converted. A
// lone brace is escaped; a text that converts to nothing writes nothing.
int RowLine(const MacroRow& row, char* out)
{
    const char* fixed = row.kind == MACRO_ROW_START       ? "{\r\n"
                        : row.kind == MACRO_ROW_END       ? "}\r\n"
                        : row.kind == MACRO_ROW_SEPARATOR ? "\r\n"
                                                          : NULL;
    if (fixed) {
        int n = lstrlenA(fixed);
        if (out)
            memcpy(out, fixed, n);
        return n;
    }
    if (row.text.IsEmpty())
        return 0;
    int n = WideCharToMultiByte(CP_ACP, 0, row.text, -1, NULL, 0, NULL, NULL) - 1;
    if (n <= 0)
        return n;
    char one[2] = "";
    if (n == 1)
        WideCharToMultiByte(CP_ACP, 0, row.text, -1, one, 2, NULL, NULL);
    int escape = n == 1 && (one[0] == '{' || one[0] == '}');
    if (out) {
        if (escape)
            out[0] = '\\';
        WideCharToMultiByte(CP_ACP, 0, row.text, -1, out + escape, n + 1, NULL, NULL);
        memcpy(out + escape + n, "\r\n", 2);
    }
    return escape + n + 2;
}

BOOL OnRowLine(void* context, const char* line, int length, BOOL ended)
{
    ((CMacroRows*)context)->AddLine(line, length, ended);
    return TRUE;
}

} // namespace

CString MacroRowText(const MacroRow& row)
{
    switch (row.kind) {
    case MACRO_ROW_START: return L">>>>> Sub-Menu START >>>>>";
    case MACRO_ROW_END: return L"<<<<< Sub-Menu END <<<<<";
    case MACRO_ROW_SEPARATOR: return L"------- [ Separator ] -------";
    }
    return row.text;
}

BOOL GetMacroFilePath(WCHAR path[MAX_PATH])
{
    WCHAR* end = GetAppFolder(path);
    if (!end || lstrlenW(path) + 9 >= MAX_PATH)
        return FALSE;
    lstrcpyW(end, L"macro.txt");
    return TRUE;
}

void CMacroRows::ReadFile(LPCWSTR path)
{
    rows.clear();
    m_bNameExpected = FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    BOOL ok = ReadTextLines(file, OnRowLine, this);
    CloseHandle(file);
    if (!ok)
        rows.clear();
}

void CMacroRows::AddLine(const char* line, int length, BOOL ended)
{
    if (!ended) {
        rows.push_back({MACRO_ROW_MACRO, AnsiText(line, length)});
        return;
    }
    BOOL open = IsLine(line, length, "{");
    BOOL close = IsLine(line, length, "}");
    if (open) {
        if (!m_bNameExpected)
            rows.push_back({MACRO_ROW_START, L""});
        m_bNameExpected = TRUE;
        return;
    }
    if (close || length == 0) {
        if (m_bNameExpected)
            rows.push_back({MACRO_ROW_NAME, kNewSubMenuName});
        m_bNameExpected = FALSE;
        rows.push_back({close ? MACRO_ROW_END : MACRO_ROW_SEPARATOR, L""});
        return;
    }
    if (IsLine(line, length, "\\{") || IsLine(line, length, "\\}")) {
        line++;
        length--;
    }
    rows.push_back({m_bNameExpected ? MACRO_ROW_NAME : MACRO_ROW_MACRO, AnsiText(line, length)});
    m_bNameExpected = FALSE;
}

BOOL CMacroRows::FileBytes(CAnsiBuffer* bytes) const
{
    // Measured first, then filled in one block: a file may have a great
    // many rows.
    size_t total = 0;
    for (const MacroRow& row : rows) {
        int n = RowLine(row, NULL);
        if (n < 0)
            return FALSE;
        total += (size_t)n;
        if (total >= INT_MAX)
            return FALSE;
    }
    char* block = new char[total + 1];
    if (!block)
        return FALSE;
    char* at = block;
    for (const MacroRow& row : rows)
        at += RowLine(row, at);
    *at = 0;
    bytes->Assign(NULL);
    bytes->text = block;
    bytes->capacity = (int)total + 1;
    return TRUE;
}

BOOL CMacroRows::Save(LPCWSTR path) const
{
    CAnsiBuffer bytes = {};
    if (!FileBytes(&bytes))
        return FALSE;
    return SaveFileReplacing(path, bytes.text ? bytes.text : "",
                             bytes.text ? lstrlenA(bytes.text) : 0);
}

int CMacroRows::InsertPosition(int selected) const
{
    if (selected < 0 || selected >= (int)rows.size())
        return (int)rows.size();
    if (rows[selected].kind == MACRO_ROW_START && selected + 1 < (int)rows.size() &&
        rows[selected + 1].kind == MACRO_ROW_NAME)
        return selected + 2;
    return selected + 1;
}

int CMacroRows::Insert(int selected, int kind, LPCWSTR text)
{
    int at = InsertPosition(selected);
    rows.insert(rows.begin() + at, MacroRow{kind, text});
    return at;
}

int CMacroRows::InsertSubMenu(int selected)
{
    int at = Insert(selected, MACRO_ROW_START);
    rows.insert(rows.begin() + at + 1, MacroRow{MACRO_ROW_NAME, kNewSubMenuName});
    return at + 1;
}

int CMacroRows::Delete(int selected)
{
    if (selected < 0 || selected >= (int)rows.size())
        return -1;
    int at = selected;
    if (rows[at].kind == MACRO_ROW_NAME)
        at = at > 0 ? at - 1 : 0;
    int count = 1;
    if (rows[at].kind == MACRO_ROW_START && at + 1 < (int)rows.size() &&
        rows[at + 1].kind == MACRO_ROW_NAME)
        count = 2;
    rows.erase(rows.begin() + at, rows.begin() + at + count);
    if (rows.empty())
        return -1;
    return at < (int)rows.size() ? at : (int)rows.size() - 1;
}

void CMacroRows::Unit(int selected, int* first, int* last) const
{
    *first = *last = selected;
    int start = selected;
    if (rows[selected].kind == MACRO_ROW_NAME && selected > 0 &&
        rows[selected - 1].kind == MACRO_ROW_START)
        start = selected - 1;
    if (rows[start].kind != MACRO_ROW_START)
        return;
    *first = start;
    int depth = 0;
    int i = start;
    for (; i < (int)rows.size(); i++) {
        if (rows[i].kind == MACRO_ROW_START)
            depth++;
        else if (rows[i].kind == MACRO_ROW_END && --depth == 0)
            break;
    }
    *last = i < (int)rows.size() ? i : (int)rows.size() - 1;
}

// Takes count rows from `from` and puts them back so that they start at
// `to` of the list without them.
void CMacroRows::MoveBlock(int from, int count, int to)
{
    std::vector<MacroRow> block(rows.begin() + from, rows.begin() + from + count);
    rows.erase(rows.begin() + from, rows.begin() + from + count);
    rows.insert(rows.begin() + to, block.begin(), block.end());
}

int CMacroRows::MoveUp(int selected)
{
    if (selected < 0 || selected >= (int)rows.size())
        return selected;
    int first, last;
    Unit(selected, &first, &last);
    if (first == 0)
        return selected;
    int above = first - 1;
    if (rows[above].kind == MACRO_ROW_NAME && above > 0 && rows[above - 1].kind == MACRO_ROW_START)
        above--;
    int count = first - above;
    MoveBlock(above, count, last + 1 - count);
    return selected - count;
}

int CMacroRows::MoveDown(int selected)
{
    if (selected < 0 || selected >= (int)rows.size())
        return selected;
    int first, last;
    Unit(selected, &first, &last);
    if (last + 1 >= (int)rows.size())
        return selected;
    int below = last + 1;
    int count = 1;
    if (rows[below].kind == MACRO_ROW_START && below + 1 < (int)rows.size() &&
        rows[below + 1].kind == MACRO_ROW_NAME)
        count = 2;
    MoveBlock(below, count, first);
    return selected + count;
}
