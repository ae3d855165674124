/*
 * Collects received bytes and cuts them into lines that end in CR, LF or CR LF. Append adds behind
 * the held bytes, TakeLine removes a line from the front, and Rest shows what is left for the next
 * reader. m_nLastTerminator carries the line end from one call to the next, so a CR LF pair may be
 * split between two receives.
 */
#include "platform/win32.h"
#include <cstring>
#include "connections/ssh/LineBuffer.h"

CLineBuffer::CLineBuffer()
    : m_pData(NULL), m_nLength(0), m_nCapacity(0), m_nLastTerminator(0)
{
}

CLineBuffer::~CLineBuffer()
{
    delete[] m_pData;
}

void CLineBuffer::Reset()
{
    delete[] m_pData;
    m_pData = NULL;
    m_nLength = 0;
    m_nCapacity = 0;
    m_nLastTerminator = 0;
}

BOOL CLineBuffer::Append(const BYTE* bytes, int count)
{
    if (count < 1)
        return TRUE;
    // The old block is released after the copy, so a failed allocation leaves the held bytes as
    // they were.
    if (m_nLength + count > m_nCapacity) {
        BYTE* block = new BYTE[m_nLength + count];
        if (!block)
            return FALSE;
        if (m_nLength)
            memcpy(block, m_pData, m_nLength);
        delete[] m_pData;
        m_pData = block;
        m_nCapacity = m_nLength + count;
    }
    memcpy(m_pData + m_nLength, bytes, count);
    m_nLength += count;
    return TRUE;
}

void CLineBuffer::Remove(int count)
{
    memmove(m_pData, m_pData + count, m_nLength - count);
    m_nLength -= count;
}

void CLineBuffer::SkipLineFeedAfterCr()
{
    // With nothing held, the CR stays remembered until the next byte shows whether an LF follows.
    if (m_nLastTerminator == '\r' && m_nLength > 0) {
        if (m_pData[0] == '\n')
            Remove(1);
        m_nLastTerminator = 0;
    }
}

int CLineBuffer::TakeLine(char* out, int maximum)
{
    SkipLineFeedAfterCr();
    int end = 0;
    while (end < m_nLength && m_pData[end] != '\r' && m_pData[end] != '\n')
        end++;
    BOOL terminated = end < m_nLength;
    if (terminated && end <= maximum) {
        memcpy(out, m_pData, end);
        out[end] = 0;
        m_nLastTerminator = m_pData[end];
        Remove(end + 1);
        return end;
    }
    if (end < maximum)
        return -1;
    // Too long for one line: hand out what fits, the rest starts the next.
    memcpy(out, m_pData, maximum);
    out[maximum] = 0;
    m_nLastTerminator = 0;
    Remove(maximum);
    return maximum;
}

int CLineBuffer::FeedLine(char* out, int maximum, const BYTE* bytes, int count)
{
    return Append(bytes, count) ? TakeLine(out, maximum) : -2;
}

// The pointer leads into the buffer itself and must not be used after the next Append, TakeLine or
// Reset.
const BYTE* CLineBuffer::Rest(int* length, BOOL* lineFeedPending)
{
    SkipLineFeedAfterCr();
    *length = m_nLength;
    *lineFeedPending = m_nLastTerminator == '\r';
    return m_pData;
}
