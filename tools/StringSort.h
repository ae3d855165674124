// Sort orders of wide strings by plain code-unit comparison, for the lists
// of the option and preference dialogs.
#pragma once
#include "platform/mfc/ClassLib.h"

// <0, 0 or >0 as a sorts before, with or after b, ascending.
int CompareCStrings(const CString& a, const CString& b);
// The same order reversed.
int CompareCStringsReverse(const CString& a, const CString& b);

// Sorts the array in place in the compare function's order (stable).
void SortCStrings(CStringArray* list, int (*compare)(const CString&, const CString&));
