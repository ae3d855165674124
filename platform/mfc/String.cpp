/*
 * Implements a string in which every object has its own heap buffer, or points at one shared empty
 * string. Reserve is the place where buffers are allocated, SetLength writes length and terminator
 * together, and Release frees. Assignment goes through AssignCopy, while appending, inserting and
 * deleting go through Splice; both accept text from the string's own buffer. A capacity of 0 marks
 * the shared string, which must be tested for before any write.
 */
#include "platform/win32.h"
#include "platform/mfc/String.h"
#include "platform/mfc/WinApp.h"
#include <cstdlib>
#include <cstring>

namespace {

// The shared empty string: never written, never freed (capacity 0).
struct {
    // The header fields ahead of the terminator let Data() read length and capacity here just as
    // in a heap block.
    int nLength;
    int nAlloc;
    WCHAR chNul;
} g_empty = { 0, 0, 0 };

LPWSTR EmptyChars() { return &g_empty.chNul; }

// With 2-byte characters this is 536870904. It keeps both the growth by half in Reserve and the
// byte count for malloc within an int.
const int kMaxChars = 0x3FFFFFF0 / (int)sizeof(WCHAR);

int SafeLength(LPCWSTR psz) { return psz ? lstrlenW(psz) : 0; }

// The unused second parameter gives this the same signature as IsOneOf, so the trim helpers can
// take either. Matches the space and the range from tab to carriage return.
BOOL IsSpace(WCHAR ch, LPCWSTR)
{
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// A NULL or empty target list matches nothing.
BOOL IsOneOf(WCHAR ch, LPCWSTR targets)
{
    for (; targets && *targets; ++targets)
        if (*targets == ch)
            return TRUE;
    return FALSE;
}

int Clamp(int n, int lo, int hi) { return n < lo ? lo : (n > hi ? hi : n); }

} // namespace

CString::CString() : m_pch(EmptyChars()) {}

// m_pch must point at the empty string before AssignCopy runs, because that reads the current
// capacity.
CString::CString(const CString& src) : m_pch(EmptyChars())
{
    AssignCopy(src.m_pch, src.GetLength());
}

CString::CString(LPCWSTR psz) : m_pch(EmptyChars())
{
    // A pointer value that fits in 16 bits, as MAKEINTRESOURCE makes, is a string resource ID. If
    // loading fails the string stays empty.
    if (psz && IS_INTRESOURCE(psz))
        LoadString(LOWORD((ULONG_PTR)psz));
    else
        AssignCopy(psz, SafeLength(psz));
}

CString::CString(LPCWSTR pch, int nLength) : m_pch(EmptyChars())
{
    if (pch && nLength > 0)
        AssignCopy(pch, nLength);
}

CString::CString(WCHAR ch, int nRepeat) : m_pch(EmptyChars())
{
    if (nRepeat <= 0 || !Reserve(nRepeat))
        return;
    for (int i = 0; i < nRepeat; ++i)
        m_pch[i] = ch;
    SetLength(nRepeat);
}

CString::~CString() { Release(); }

const CString& CString::operator=(const CString& src)
{
    AssignCopy(src.m_pch, src.GetLength());
    return *this;
}

// Unlike the constructor, this takes real text only, not a resource ID. NULL empties the string.
const CString& CString::operator=(LPCWSTR psz)
{
    AssignCopy(psz, SafeLength(psz));
    return *this;
}

const CString& CString::operator=(WCHAR ch)
{
    AssignCopy(&ch, 1);
    return *this;
}

// Gives the buffer back, whereas assigning an empty text keeps it for reuse.
void CString::Empty() { Release(); }

WCHAR CString::GetAt(int nIndex) const
{
    return (nIndex >= 0 && nIndex < GetLength()) ? m_pch[nIndex] : 0;
}

void CString::SetAt(int nIndex, WCHAR ch)
{
    if (nIndex >= 0 && nIndex < GetLength())
        m_pch[nIndex] = ch;
}

const CString& CString::operator+=(const CString& s)
{
    Append(s.m_pch, s.GetLength());
    return *this;
}

const CString& CString::operator+=(LPCWSTR psz)
{
    Append(psz, SafeLength(psz));
    return *this;
}

const CString& CString::operator+=(WCHAR ch)
{
    Append(&ch, 1);
    return *this;
}

CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, LPCWSTR b) { CString r(a); r += b; return r; }
CString operator+(LPCWSTR a, const CString& b) { CString r(a); r += b; return r; }
CString operator+(const CString& a, WCHAR b) { CString r(a); r += b; return r; }
CString operator+(WCHAR a, const CString& b) { CString r(a); r += b; return r; }

// Compares character codes, without regard to locale, and treats NULL as empty. The result is a
// difference whose sign matters: "ab" against "a" gives 98.
int CString::Compare(LPCWSTR psz) const
{
    const WCHAR* a = m_pch;
    const WCHAR* b = psz ? psz : EmptyChars();
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return (int)*a - (int)*b;
}

int CString::CompareNoCase(LPCWSTR psz) const
{
    int r = CompareStringOrdinal(m_pch, -1, psz ? psz : EmptyChars(), -1, TRUE);
    // The API answers 1, 2 or 3, so subtracting CSTR_EQUAL (2) gives the usual -1, 0 or 1.
    return r - CSTR_EQUAL;
}

BOOL operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
BOOL operator==(const CString& a, LPCWSTR b) { return a.Compare(b) == 0; }
BOOL operator==(LPCWSTR a, const CString& b) { return b.Compare(a) == 0; }
BOOL operator!=(const CString& a, const CString& b) { return !(a == b); }
BOOL operator!=(const CString& a, LPCWSTR b) { return !(a == b); }
BOOL operator!=(LPCWSTR a, const CString& b) { return !(a == b); }

int CString::Find(WCHAR ch, int nStart) const
{
    for (int i = nStart < 0 ? 0 : nStart; i < GetLength(); ++i)
        if (m_pch[i] == ch)
            return i;
    return -1;
}

int CString::Find(LPCWSTR pszSub, int nStart) const
{
    int nSub = SafeLength(pszSub);
    if (nStart < 0)
        nStart = 0;
    // The bound keeps the comparison inside the text: a 2-character search in "abc" last looks at
    // index 1. An empty search text matches at the start position.
    for (int i = nStart; i + nSub <= GetLength(); ++i)
        if (memcmp(m_pch + i, pszSub, nSub * sizeof(WCHAR)) == 0)
            return i;
    return -1;
}

int CString::ReverseFind(WCHAR ch) const
{
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_pch[i] == ch)
            return i;
    return -1;
}

CString CString::Left(int nCount) const
{
    return CString(m_pch, Clamp(nCount, 0, GetLength()));
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const
{
    nFirst = Clamp(nFirst, 0, GetLength());
    // Must follow the clamp of nFirst, on which the limit depends: Mid(3, 10) of "hello" becomes 3
    // and 2, giving "lo".
    nCount = Clamp(nCount, 0, GetLength() - nFirst);
    return CString(m_pch + nFirst, nCount);
}

CString CString::Right(int nCount) const
{
    nCount = Clamp(nCount, 0, GetLength());
    return CString(m_pch + GetLength() - nCount, nCount);
}

// An index out of range is moved to the nearest end, so inserting at 10 in "abc" appends.
int CString::Insert(int nIndex, WCHAR ch)
{
    Splice(Clamp(nIndex, 0, GetLength()), 0, &ch, 1);
    return GetLength();
}

int CString::Insert(int nIndex, LPCWSTR psz)
{
    Splice(Clamp(nIndex, 0, GetLength()), 0, psz, SafeLength(psz));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    nIndex = Clamp(nIndex, 0, GetLength());
    Splice(nIndex, Clamp(nCount, 0, GetLength() - nIndex), NULL, 0);
    return GetLength();
}

int CString::Replace(WCHAR chOld, WCHAR chNew)
{
    int n = 0;
    for (int i = 0; i < GetLength(); ++i)
        if (m_pch[i] == chOld) {
            m_pch[i] = chNew;
            ++n;
        }
    return n;
}

int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew)
{
    int nOld = SafeLength(pszOld);
    // An empty search text would match without advancing, and the loop below would not end.
    if (nOld == 0)
        return 0;
    // Build the result apart, so the replacement may alias this string.
    CString result;
    int n = 0, from = 0, at;
    while ((at = Find(pszOld, from)) >= 0) {
        result.Append(m_pch + from, at - from);
        result += pszNew;
        // Continues after the match in the source, so inserted text is not searched again:
        // replacing "aa" by "a" in "aaa" gives "aa" and a count of 1.
        from = at + nOld;
        ++n;
    }
    if (n == 0)
        return 0;
    result.Append(m_pch + from, GetLength() - from);
    // The old buffer passes to result and is freed when that goes out of scope.
    Swap(result);
    return n;
}

void CString::TrimLeftWhere(BOOL (*pred)(WCHAR, LPCWSTR), LPCWSTR arg)
{
    int n = 0;
    while (n < GetLength() && pred(m_pch[n], arg))
        ++n;
    Delete(0, n);
}

void CString::TrimRightWhere(BOOL (*pred)(WCHAR, LPCWSTR), LPCWSTR arg)
{
    int n = GetLength();
    while (n > 0 && pred(m_pch[n - 1], arg))
        --n;
    SetLength(n);
}

void CString::TrimLeft() { TrimLeftWhere(IsSpace, NULL); }
void CString::TrimRight() { TrimRightWhere(IsSpace, NULL); }
void CString::TrimLeft(LPCWSTR pszTargets) { TrimLeftWhere(IsOneOf, pszTargets); }
void CString::TrimRight(LPCWSTR pszTargets) { TrimRightWhere(IsOneOf, pszTargets); }

void CString::TrimLeft(WCHAR chTarget)
{
    WCHAR targets[2] = { chTarget, 0 };
    TrimLeft(targets);
}

void CString::TrimRight(WCHAR chTarget)
{
    WCHAR targets[2] = { chTarget, 0 };
    TrimRight(targets);
}

void CString::MakeUpper()
{
    if (GetLength())
        CharUpperBuffW(m_pch, GetLength());
}

void CString::MakeLower()
{
    if (GetLength())
        CharLowerBuffW(m_pch, GetLength());
}

void CString::Format(LPCWSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

BOOL CString::LoadString(UINT nID)
{
    LPCWSTR pRes = NULL;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself in pRes.
    // That text need not be terminated, so the returned length has to be used.
    int n = ::LoadStringW(AfxGetResourceHandle(), nID, (LPWSTR)&pRes, 0);
    if (n <= 0 || !pRes)
        return FALSE;
    return AssignCopy(pRes, n);
}

// The pointer holds until the string next reallocates or frees its buffer. After writing, call
// ReleaseBuffer so that the stored length matches the text.
LPWSTR CString::GetBuffer(int nMinBufLength)
{
    if (!Reserve(nMinBufLength > GetLength() ? nMinBufLength : GetLength()))
        return NULL;
    // Without this, GetBuffer(0) on an empty string would hand out the shared terminator for
    // writing.
    if (Data()->nAlloc == 0 && !Reserve(1))
        return NULL;   // callers may write the terminator at least
    return m_pch;
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (Data()->nAlloc == 0)
        return;
    // A negative length means the text ends at its terminator; the search stops at the capacity if
    // there is none.
    if (nNewLength < 0) {
        nNewLength = 0;
        while (nNewLength < Data()->nAlloc && m_pch[nNewLength])
            ++nNewLength;
    }
    SetLength(Clamp(nNewLength, 0, Data()->nAlloc));
}

// Makes room for nChars plus the terminator and keeps the text. On FALSE the string is unchanged.
BOOL CString::Reserve(int nChars)
{
    if (nChars <= Data()->nAlloc)
        return TRUE;
    if (nChars > kMaxChars)
        return FALSE;
    // Grow by half again, so that appending in a loop stays linear.
    int nAlloc = Data()->nAlloc + Data()->nAlloc / 2;
    // From a capacity of 64, a request for 65 yields 96, while a request for 200 yields 200.
    if (nAlloc < nChars)
        nAlloc = nChars;
    if (nAlloc > kMaxChars)
        nAlloc = kMaxChars;
    StringData* p = static_cast<StringData*>(
        malloc(sizeof(StringData) + (nAlloc + 1) * sizeof(WCHAR)));
    if (!p)
        return FALSE;
    p->nAlloc = nAlloc;
    p->nLength = GetLength();
    // Copies the terminator too, and must come before Release, which frees the source.
    memcpy(p->Chars(), m_pch, (GetLength() + 1) * sizeof(WCHAR));
    Release();
    m_pch = p->Chars();
    return TRUE;
}

BOOL CString::AssignCopy(LPCWSTR pch, int nLength)
{
    if (nLength <= 0) {
        SetLength(0);
        return TRUE;
    }
    // memmove, because pch may point into this same buffer, as when a string is assigned its own
    // tail.
    if (nLength <= Data()->nAlloc) {
        memmove(m_pch, pch, nLength * sizeof(WCHAR));
        SetLength(nLength);
        return TRUE;
    }
    // The new text is built apart and then swapped in, so a failed allocation leaves the old text,
    // and pch may point into the old buffer until the copy is done.
    CString copy;
    if (!copy.Reserve(nLength))
        return FALSE;
    memcpy(copy.m_pch, pch, nLength * sizeof(WCHAR));
    copy.SetLength(nLength);
    Swap(copy);
    return TRUE;
}

BOOL CString::Append(LPCWSTR pch, int nLength)
{
    return Splice(GetLength(), 0, pch, nLength);
}

// Replaces nRemove characters at nIndex by nInsert characters from pch. Callers must pass an index
// and count that lie within the text; FALSE leaves it unchanged.
BOOL CString::Splice(int nIndex, int nRemove, LPCWSTR pch, int nInsert)
{
    // Reserve could free the source, or the tail move could overwrite it, so it is copied out
    // first. The second call then sees a foreign buffer and does not recurse again.
    if (nInsert > 0 && pch >= m_pch && pch <= m_pch + GetLength()) {
        CString copy(pch, nInsert);   // the text lives in this buffer
        return copy.GetLength() == nInsert && Splice(nIndex, nRemove, copy, nInsert);
    }
    // Comparing with the remaining room avoids an overflowing sum.
    if (nInsert < 0 || nInsert > kMaxChars - GetLength())
        return FALSE;
    int nNew = GetLength() - nRemove + nInsert;
    if (!Reserve(nNew))
        return FALSE;
    // Nothing is left, and the buffer may be the shared one, so the moves below are skipped.
    if (nNew == 0) {
        SetLength(0);
        return TRUE;
    }
    WCHAR* p = m_pch + nIndex;
    // Shifts the tail over the gap: replacing 2 characters at index 1 of "abcdef" by "X" moves
    // "def" from 3 to 2, giving "aXdef".
    memmove(p + nInsert, p + nRemove, (GetLength() - nIndex - nRemove) * sizeof(WCHAR));
    if (nInsert > 0)
        memcpy(p, pch, nInsert * sizeof(WCHAR));
    SetLength(nNew);
    return TRUE;
}

// nLength must not exceed the capacity. On the shared empty string this does nothing, so callers
// can set length 0 without checking.
void CString::SetLength(int nLength)
{
    if (Data()->nAlloc == 0)
        return;
    Data()->nLength = nLength;
    m_pch[nLength] = 0;
}

void CString::Release()
{
    if (Data()->nAlloc > 0)
        free(Data());
    // The object stays usable after a release, as an empty string.
    m_pch = EmptyChars();
}

// Exchanges the buffers without copying or allocating, so it cannot fail.
void CString::Swap(CString& other)
{
    LPWSTR p = m_pch;
    m_pch = other.m_pch;
    other.m_pch = p;
}
