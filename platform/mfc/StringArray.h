// CStringArray: a growable array of CString. Indexes outside the array
// are ignored by the writers and read as an empty string.
#pragma once
#include "platform/mfc/String.h"

class CStringArray {
public:
    CStringArray();
    ~CStringArray();

    int GetSize() const { return m_nSize; }
    int GetCount() const { return m_nSize; }
    int GetUpperBound() const { return m_nSize - 1; }
    BOOL IsEmpty() const { return m_nSize == 0; }

    const CString& GetAt(int nIndex) const;
    CString& ElementAt(int nIndex);
    const CString& operator[](int nIndex) const { return GetAt(nIndex); }
    CString& operator[](int nIndex) { return ElementAt(nIndex); }
    void SetAt(int nIndex, LPCWSTR newElement);

    // Add returns the new index, or -1 when memory ran out.
    int Add(LPCWSTR newElement);
    BOOL InsertAt(int nIndex, LPCWSTR newElement, int nCount = 1);
    void RemoveAt(int nIndex, int nCount = 1);
    void RemoveAll();

private:
    CStringArray(const CStringArray&);
    void operator=(const CStringArray&);
    BOOL Grow(int nNeeded);

    CString* m_pData;
    int m_nSize;
    int m_nMaxSize;
    CString m_scratch;   // what a bad index reads and writes
};
