/*
 * Keeps the strings in one heap block of CString objects, the first m_nSize in use and the rest
 * spare. Additions go through InsertAt, which asks Grow for room before it touches an element, and
 * elements are moved by swapping strings rather than copying text. References handed out for valid
 * indexes point into the block, so growing the array or calling RemoveAll leaves them dangling.
 */
#include "platform/win32.h"
#include "platform/mfc/StringArray.h"

namespace {
const int kMaxElements = 0x7FFFFFF0 / (int)sizeof(CString);
}

CStringArray::CStringArray() : m_pData(NULL), m_nSize(0), m_nMaxSize(0) {}

CStringArray::~CStringArray() { delete[] m_pData; }

const CString& CStringArray::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nSize)
        return m_scratch;
    return m_pData[nIndex];
}

CString& CStringArray::ElementAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize) {
        // Clears what an earlier stray write left here; bad indexes all share this one string.
        m_scratch.Empty();
        return m_scratch;
    }
    return m_pData[nIndex];
}

void CStringArray::SetAt(int nIndex, LPCWSTR newElement)
{
    if (nIndex >= 0 && nIndex < m_nSize)
        m_pData[nIndex] = newElement;
}

int CStringArray::Add(LPCWSTR newElement)
{
    return InsertAt(m_nSize, newElement) ? m_nSize - 1 : -1;
}

BOOL CStringArray::InsertAt(int nIndex, LPCWSTR newElement, int nCount)
{
    // Comparing with kMaxElements - m_nSize keeps m_nSize + nCount from overflowing.
    if (nIndex < 0 || nIndex > m_nSize || nCount <= 0 || nCount > kMaxElements - m_nSize
        || !Grow(m_nSize + nCount))
        return FALSE;
    // The slots past the end are empty; rotate them into place.
    for (int i = m_nSize - 1; i >= nIndex; --i)
        m_pData[i].Swap(m_pData[i + nCount]);
    m_nSize += nCount;
    for (int i = nIndex; i < nIndex + nCount; ++i)
        m_pData[i] = newElement;
    return TRUE;
}

void CStringArray::RemoveAt(int nIndex, int nCount)
{
    if (nIndex < 0 || nIndex >= m_nSize || nCount <= 0)
        return;
    if (nCount > m_nSize - nIndex)
        nCount = m_nSize - nIndex;
    for (int i = nIndex; i + nCount < m_nSize; ++i)
        m_pData[i].Swap(m_pData[i + nCount]);
    // With 5 elements, RemoveAt(1, 2) swaps 1 with 3 and 2 with 4, then empties 3 and 4 so the
    // spare slots keep no old text.
    for (int i = m_nSize - nCount; i < m_nSize; ++i)
        m_pData[i].Empty();
    m_nSize -= nCount;
}

void CStringArray::RemoveAll()
{
    delete[] m_pData;
    m_pData = NULL;
    m_nSize = m_nMaxSize = 0;
}

BOOL CStringArray::Grow(int nNeeded)
{
    if (nNeeded <= m_nMaxSize)
        return TRUE;
    // Adding one at a time from empty gives capacities 4, 6, 9, 13.
    int nMax = m_nMaxSize + m_nMaxSize / 2;
    if (nMax < nNeeded)
        nMax = nNeeded < 4 ? 4 : nNeeded;
    if (nMax > kMaxElements)
        nMax = kMaxElements;
    CString* p = new CString[nMax];
    if (!p)
        return FALSE;
    for (int i = 0; i < m_nSize; ++i)
        p[i].Swap(m_pData[i]);
    delete[] m_pData;
    m_pData = p;
    m_nMaxSize = nMax;
    return TRUE;
}
