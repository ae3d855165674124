// The rules of the SSH method lists as plain functions over (name,
// enabled) items: the enabled items form one block at the top in order of
// preference, the disabled ones follow in name order.
#pragma once
#include "platform/win32.h"
#include <vector>
#include "platform/mfc/ClassLib.h"

struct MethodItem
{
    CString name;
    BOOL enabled;
};

typedef std::vector<MethodItem> MethodItems;

// Multiple choice: the names of order enabled in that order, then the rest
// of all disabled, in the order of all. Single choice: all in its order,
// only the first name of order enabled.
void FillMethodItems(const CStringArray& all, const CStringArray& order, BOOL single,
                     MethodItems* items);
// Disabling moves the item behind the enabled block, in name order among
// the disabled ones; enabling moves it to the end of the enabled block.
// Returns the item's new index.
int ToggleMethodItem(MethodItems* items, int index);
// Only enabled items move, and only within the enabled block.
BOOL CanMoveMethodItem(const MethodItems& items, int index, BOOL up);
int MoveMethodItem(MethodItems* items, int index, BOOL up);
// The item becomes the one enabled item; FALSE when it already was.
BOOL SelectSingleMethodItem(MethodItems* items, int index);
// The enabled names from the top down to the first disabled item (single
// choice: the first enabled one).
void EnabledMethodNames(const MethodItems& items, BOOL single, CStringArray* names);
