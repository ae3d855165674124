#include "platform/win32.h"
#include <cstring>
#include "platform/shell/Orientation.h"

// A read cursor over one dialog resource; every read is bounds-checked and
// a bad template only clears ok.
struct TemplateReader {
    const BYTE* base;
    const BYTE* p;
    const BYTE* end;
    BOOL ok;
};

// Ids are kept in 16 bits: a plain template's -1 is 0xFFFF, an extended
// one's 0xFFFFFFFF, and the dialog may have come from either kind.
struct TemplateItem {
    short x, y, cx, cy;
    WORD id;
};

struct DialogTemplate {
    const BYTE* data;
    DWORD size;
};

static void Skip(TemplateReader* r, size_t n)
{
    if (!r->ok || (size_t)(r->end - r->p) < n) {
        r->ok = FALSE;
        return;
    }
    r->p += n;
}

template <class T>
static T Read(TemplateReader* r)
{
    T value = 0;
    if (r->ok && (size_t)(r->end - r->p) >= sizeof value)
        memcpy(&value, r->p, sizeof value);
    Skip(r, sizeof value);
    return value;
}

static WORD ReadWord(TemplateReader* r) { return Read<WORD>(r); }
static DWORD ReadDword(TemplateReader* r) { return Read<DWORD>(r); }

static void SkipString(TemplateReader* r)
{
    while (r->ok && ReadWord(r) != 0) {
    }
}

// A name or ordinal: 0 (none), 0xFFFF and one ordinal, or a string.
static void SkipNameOrOrdinal(TemplateReader* r)
{
    if (!r->ok || r->end - r->p < 2)
        r->ok = FALSE;
    else if (r->p[0] == 0xFF && r->p[1] == 0xFF)
        Skip(r, 4);
    else
        SkipString(r);
}

static void AlignToDword(TemplateReader* r)
{
    size_t offset = (size_t)(r->p - r->base) % 4;
    if (offset)
        Skip(r, 4 - offset);
}

static BOOL IsExtended(const TemplateReader* r)
{
    return r->end - r->p >= 4 && r->p[0] == 1 && r->p[1] == 0 &&
           r->p[2] == 0xFF && r->p[3] == 0xFF;
}

// Reads up to the first item; returns the item count.
static int ReadHeader(TemplateReader* r, BOOL extended)
{
    DWORD style;
    if (extended) {
        Skip(r, 4 + 4 + 4);
        style = ReadDword(r);
    } else {
        style = ReadDword(r);
        Skip(r, 4);
    }
    int count = ReadWord(r);
    Skip(r, 4 * 2);
    SkipNameOrOrdinal(r);
    SkipNameOrOrdinal(r);
    SkipString(r);
    if (style & DS_SETFONT) {
        Skip(r, extended ? 2 + 2 + 1 + 1 : 2);
        SkipString(r);
    }
    return count;
}

static void ReadItem(TemplateReader* r, BOOL extended, TemplateItem* item)
{
    AlignToDword(r);
    Skip(r, extended ? 4 + 4 + 4 : 4 + 4);
    item->x = (short)ReadWord(r);
    item->y = (short)ReadWord(r);
    item->cx = (short)ReadWord(r);
    item->cy = (short)ReadWord(r);
    item->id = (WORD)(extended ? ReadDword(r) : ReadWord(r));
    SkipNameOrOrdinal(r);
    SkipNameOrOrdinal(r);
    // Creation data: the extended form counts the bytes after the count,
    // the plain form counts the count word too.
    WORD extra = ReadWord(r);
    if (extended)
        Skip(r, extra);
    else if (extra > 2)
        Skip(r, extra - 2);
}

typedef BOOL (*ItemVisitor)(const TemplateItem* item, int index, void* context);

// Calls visit for each item in template order until it returns FALSE.
// FALSE when the template is malformed.
static BOOL ForEachItem(const DialogTemplate* t, ItemVisitor visit, void* context)
{
    TemplateReader r = { t->data, t->data, t->data + t->size, TRUE };
    BOOL extended = IsExtended(&r);
    int count = ReadHeader(&r, extended);
    for (int i = 0; i < count && r.ok; i++) {
        TemplateItem item;
        ReadItem(&r, extended, &item);
        if (r.ok && visit && !visit(&item, i, context))
            break;
    }
    return r.ok;
}

struct SameIdCount {
    WORD id;
    int before;
    int seen;
};

static BOOL CountSameId(const TemplateItem* item, int index, void* context)
{
    SameIdCount* count = (SameIdCount*)context;
    if (index >= count->before)
        return FALSE;
    if (item->id == count->id)
        count->seen++;
    return TRUE;
}

// The occurrence-th child (in window order) with the id.
static HWND NthChildWithId(HWND dialog, WORD id, int occurrence)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((WORD)GetDlgCtrlID(child) == id && occurrence-- == 0)
            return child;
    }
    return NULL;
}

struct Placement {
    const DialogTemplate* t;
    HWND dialog;
};

static BOOL PlaceItem(const TemplateItem* item, int index, void* context)
{
    Placement* placement = (Placement*)context;
    SameIdCount earlier = { item->id, index, 0 };
    ForEachItem(placement->t, CountSameId, &earlier);
    HWND child = NthChildWithId(placement->dialog, item->id, earlier.seen);
    if (!child)
        return TRUE;
    RECT place = { item->x, item->y, item->x + item->cx, item->y + item->cy };
    MapDialogRect(placement->dialog, &place);
    SetWindowPos(child, NULL, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

static BOOL LoadDialogTemplate(HINSTANCE instance, UINT templateId, DialogTemplate* t)
{
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(templateId), (LPCWSTR)RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(instance, found) : NULL;
    t->data = loaded ? (const BYTE*)LockResource(loaded) : NULL;
    t->size = found ? SizeofResource(instance, found) : 0;
    return t->data != NULL;
}

BOOL RelayoutDialogIndirect(HWND dialog, const void* data, DWORD size)
{
    if (!IsWindow(dialog) || !data)
        return FALSE;
    DialogTemplate t = { (const BYTE*)data, size };
    // Check the whole template first, so that a bad one moves nothing.
    if (!ForEachItem(&t, NULL, NULL))
        return FALSE;
    Placement placement = { &t, dialog };
    return ForEachItem(&t, PlaceItem, &placement);
}

BOOL RelayoutDialog(HINSTANCE instance, HWND dialog, UINT templateId)
{
    DialogTemplate t;
    if (!LoadDialogTemplate(instance, templateId, &t))
        return FALSE;
    return RelayoutDialogIndirect(dialog, t.data, t.size);
}
