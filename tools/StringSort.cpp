#include "platform/win32.h"
#include "tools/StringSort.h"

int CompareCStrings(const CString& a, const CString& b)
{
    const WCHAR* p = a;
    const WCHAR* q = b;
    for (; *p && *p == *q; p++, q++) {
    }
    return (int)*p - (int)*q;
}

int CompareCStringsReverse(const CString& a, const CString& b)
{
    return CompareCStrings(b, a);
}

// Insertion sort: the lists are short (fonts, buttons, method names), and
// it moves no element past an equal one.
void SortCStrings(CStringArray* list, int (*compare)(const CString&, const CString&))
{
    int n = list->GetSize();
    for (int i = 1; i < n; i++) {
        CString item = list->GetAt(i);
        int j = i;
        while (j > 0 && compare(list->GetAt(j - 1), item) > 0) {
            list->SetAt(j, list->GetAt(j - 1));
            j--;
        }
        list->SetAt(j, item);
    }
}
