#include "platform/win32.h"
#include "tools/SshMethodList.h"

namespace {

int FindExact(const CStringArray& list, const CString& name)
{
    for (int i = 0; i < list.GetSize(); i++) {
        if (list[i] == name)
            return i;
    }
    return -1;
}

BOOL IsItem(const MethodItems& items, int index)
{
    return index >= 0 && index < (int)items.size();
}

int Place(MethodItems* items, int from, int to, BOOL enabled)
{
    MethodItem item = (*items)[from];
    item.enabled = enabled;
    items->erase(items->begin() + from);
    items->insert(items->begin() + to, item);
    return to;
}

} // namespace

void FillMethodItems(const CStringArray& all, const CStringArray& order, BOOL single,
                     MethodItems* items)
{
    items->clear();
    if (single) {
        for (int i = 0; i < all.GetSize(); i++)
            items->push_back({all[i], order.GetSize() > 0 && all[i] == order[0]});
        return;
    }
    CStringArray left;
    for (int i = 0; i < order.GetSize(); i++) {
        items->push_back({order[i], TRUE});
        left.Add(order[i]);
    }
    for (int i = 0; i < all.GetSize(); i++) {
        int at = FindExact(left, all[i]);
        if (at >= 0)
            left.RemoveAt(at);
        else
            items->push_back({all[i], FALSE});
    }
}

int ToggleMethodItem(MethodItems* items, int index)
{
    if (!IsItem(*items, index))
        return index;
    if ((*items)[index].enabled) {
        int stop = (int)items->size() - 1;
        while (stop > index && !(*items)[stop].enabled &&
               lstrcmpW((*items)[stop].name, (*items)[index].name) >= 0)
            stop--;
        return Place(items, index, stop, FALSE);
    }
    int above = index - 1;
    while (above >= 0 && !(*items)[above].enabled)
        above--;
    return Place(items, index, above + 1, TRUE);
}

BOOL CanMoveMethodItem(const MethodItems& items, int index, BOOL up)
{
    if (!IsItem(items, index) || !items[index].enabled)
        return FALSE;
    int other = up ? index - 1 : index + 1;
    return IsItem(items, other) && items[other].enabled;
}

int MoveMethodItem(MethodItems* items, int index, BOOL up)
{
    if (!CanMoveMethodItem(*items, index, up))
        return index;
    int other = up ? index - 1 : index + 1;
    MethodItem moved = (*items)[index];
    (*items)[index] = (*items)[other];
    (*items)[other] = moved;
    return other;
}

BOOL SelectSingleMethodItem(MethodItems* items, int index)
{
    if (!IsItem(*items, index) || (*items)[index].enabled)
        return FALSE;
    for (MethodItem& item : *items)
        item.enabled = FALSE;
    (*items)[index].enabled = TRUE;
    return TRUE;
}

void EnabledMethodNames(const MethodItems& items, BOOL single, CStringArray* names)
{
    names->RemoveAll();
    for (const MethodItem& item : items) {
        if (item.enabled)
            names->Add(item.name);
        if (single ? item.enabled : !item.enabled)
            break;
    }
}
