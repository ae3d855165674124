// CString: a growable wide string. The object is one pointer to the
// characters, with the length and capacity kept in a header in front of
// them. A failed allocation leaves the string as it was (GetBuffer returns
// NULL), so out-of-memory never crashes inside the class.
#pragma once
#include "platform/win32.h"
#include <cstdarg>

class CString {
public:
    CString();
    CString(const CString& src);
    CString(LPCWSTR psz);                 // NULL gives ""; MAKEINTRESOURCE loads
    CString(LPCWSTR pch, int nLength);
    CString(WCHAR ch, int nRepeat = 1);
    ~CString();

    const CString& operator=(const CString& src);
    const CString& operator=(LPCWSTR psz);
    const CString& operator=(WCHAR ch);

    int GetLength() const { return Data()->nLength; }
    BOOL IsEmpty() const { return GetLength() == 0; }
    void Empty();
    operator LPCWSTR() const { return m_pch; }

    // Out-of-range indexes read as 0 and writes to them are ignored.
    WCHAR GetAt(int nIndex) const;
    WCHAR operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, WCHAR ch);

    const CString& operator+=(const CString& s);
    const CString& operator+=(LPCWSTR psz);
    const CString& operator+=(WCHAR ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCWSTR b);
    friend CString operator+(LPCWSTR a, const CString& b);
    friend CString operator+(const CString& a, WCHAR b);
    friend CString operator+(WCHAR a, const CString& b);

    // Ordinal comparisons, by UTF-16 code unit.
    int Compare(LPCWSTR psz) const;
    int CompareNoCase(LPCWSTR psz) const;

    int Find(WCHAR ch, int nStart = 0) const;
    int Find(LPCWSTR pszSub, int nStart = 0) const;
    int ReverseFind(WCHAR ch) const;

    // Counts and positions are clamped to the string.
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    int Insert(int nIndex, WCHAR ch);
    int Insert(int nIndex, LPCWSTR psz);
    int Delete(int nIndex, int nCount = 1);
    int Replace(WCHAR chOld, WCHAR chNew);
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);

    void TrimLeft();
    void TrimLeft(WCHAR chTarget);
    void TrimLeft(LPCWSTR pszTargets);
    void TrimRight();
    void TrimRight(WCHAR chTarget);
    void TrimRight(LPCWSTR pszTargets);
    void MakeUpper();
    void MakeLower();

    // printf formatting with the Windows meanings: %s and %c are wide,
    // %S, %hs and %hc narrow, l is 32 bits, ll and I64 64 bits; no length
    // limit. Pass strings as (LPCWSTR)str, never the CString itself.
    void Format(LPCWSTR pszFormat, ...);
    void FormatV(LPCWSTR pszFormat, va_list args);
    BOOL LoadString(UINT nID);

    // Room for nMinBufLength characters plus the terminator, keeping the
    // text; NULL when it cannot be had. ReleaseBuffer(-1) measures it.
    LPWSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);

private:
    struct StringData {
        int nLength;
        int nAlloc;
        WCHAR* Chars() { return reinterpret_cast<WCHAR*>(this + 1); }
    };
    friend class CStringArray;

    StringData* Data() const { return reinterpret_cast<StringData*>(m_pch) - 1; }
    BOOL Reserve(int nChars);
    BOOL AssignCopy(LPCWSTR pch, int nLength);
    BOOL Append(LPCWSTR pch, int nLength);
    BOOL Splice(int nIndex, int nRemove, LPCWSTR pch, int nInsert);
    void SetLength(int nLength);
    void Release();
    void Swap(CString& other);
    void TrimLeftWhere(BOOL (*pred)(WCHAR, LPCWSTR), LPCWSTR arg);
    void TrimRightWhere(BOOL (*pred)(WCHAR, LPCWSTR), LPCWSTR arg);

    LPWSTR m_pch;
};

BOOL operator==(const CString& a, const CString& b);
BOOL operator==(const CString& a, LPCWSTR b);
BOOL operator==(LPCWSTR a, const CString& b);
BOOL operator!=(const CString& a, const CString& b);
BOOL operator!=(const CString& a, LPCWSTR b);
BOOL operator!=(LPCWSTR a, const CString& b);
