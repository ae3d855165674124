/*
 * Rebuilds a dialog template in memory with another window class, and registers that class. The
 * variable-length header fields are walked to find where the old class starts and ends, then the
 * parts around it are copied with the new name between them. The items move as one unchanged
 * block.
 */
#include "platform/win32.h"
#include "platform/mfc/DialogTemplate.h"
#include <cstring>

namespace {

WORD ReadWord(const BYTE* p, size_t off)
{
    // Copied bytewise because p + off need not be aligned.
    WORD w;
    memcpy(&w, p + off, sizeof(w));
    return w;
}

DWORD ReadDword(const BYTE* p, size_t off)
{
    DWORD d;
    memcpy(&d, p + off, sizeof(d));
    return d;
}

size_t Align4(size_t off) { return (off + 3) & ~(size_t)3; }

// The offset just past the name-or-ordinal field at off, or 0 when the
// field runs past the end.
size_t SkipField(const BYTE* p, size_t off, size_t size)
{
    // Offset 0 means an earlier field failed, so calls can be chained and only the last result
    // checked.
    if (!off || off + 2 > size)
        return 0;
    // 0xFFFF announces an ordinal in the next word, four bytes in all; otherwise the field is a
    // string ending in a zero word.
    if (ReadWord(p, off) == 0xFFFF)
        return off + 4 <= size ? off + 4 : 0;
    for (; off + 2 <= size; off += 2)
        if (ReadWord(p, off) == 0)
            return off + 2;
    return 0;
}

} // namespace

BYTE* AfxTemplateWithClass(const BYTE* p, DWORD cbTemplate, LPCWSTR pszClass)
{
    size_t size = cbTemplate;
    // DLGTEMPLATEEX starts with version 1 and the signature 0xFFFF.
    BOOL bEx = size >= 4 && ReadWord(p, 2) == 0xFFFF;
    size_t cbFixed = bEx ? 26 : 18;
    if (!p || !pszClass || size < cbFixed)
        return NULL;
    DWORD dwStyle = ReadDword(p, bEx ? 12 : 0);
    WORD cItems = ReadWord(p, bEx ? 16 : 8);
    size_t menuEnd = SkipField(p, cbFixed, size);
    size_t classEnd = SkipField(p, menuEnd, size);
    size_t headEnd = SkipField(p, classEnd, size);   // the caption
    if (headEnd && (dwStyle & DS_SETFONT))
        headEnd = SkipField(p, headEnd + (bEx ? 6 : 2), size);   // size [weight, italic, charset], face
    // Padding exists only to align items, so a template without items may end right after the
    // header.
    size_t itemsStart = cItems ? Align4(headEnd) : headEnd;
    if (!headEnd || itemsStart > size)
        return NULL;

    // Items stay DWORD-aligned relative to the template's start.
    size_t cbClass = (lstrlenW(pszClass) + 1) * sizeof(WCHAR);
    size_t newHeadEnd = menuEnd + cbClass + (headEnd - classEnd);
    // Example for the plain layout with no menu, no class, caption "A" and no font: menuEnd 20,
    // classEnd 22, headEnd 26, itemsStart 28. Class "AB" takes 6 bytes, so newHeadEnd is 20 + 6 +
    // 4 = 30 and the items start at 32.
    size_t newItems = cItems ? Align4(newHeadEnd) : newHeadEnd;
    size_t total = newItems + (size - itemsStart);
    BYTE* q = new BYTE[total];
    if (!q)
        return NULL;
    memset(q, 0, total);
    memcpy(q, p, menuEnd);
    memcpy(q + menuEnd, pszClass, cbClass);
    memcpy(q + menuEnd + cbClass, p + classEnd, headEnd - classEnd);
    memcpy(q + newItems, p + itemsStart, size - itemsStart);
    return q;
}

BOOL AfxRegisterDialogClass(HINSTANCE hInstance, LPCWSTR pszClass)
{
    WNDCLASSEXW wc;
    ZeroMemory(&wc, sizeof(wc));
    wc.cbSize = sizeof(wc);
    // Already registered counts as success, so repeated calls are fine.
    if (::GetClassInfoExW(hInstance, pszClass, &wc))
        return TRUE;
    // The copy keeps the system window procedure and extra window bytes, which the dialog manager
    // relies on.
    if (!::GetClassInfoExW(NULL, WC_DIALOG, &wc))
        return FALSE;
    wc.cbSize = sizeof(wc);
    wc.hInstance = hInstance;
    wc.lpszClassName = pszClass;
    return ::RegisterClassExW(&wc) != 0;
}
