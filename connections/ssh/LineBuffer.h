// Assembles the server's lines during the identification exchange: the
// bytes received after the last complete line, and how that line ended.
#pragma once
#include "platform/win32.h"

class CLineBuffer
{
public:
    CLineBuffer();
    ~CLineBuffer();

    // Writes a NUL-terminated line of at most maximum bytes to out (which
    // holds maximum + 1) and returns its length, or -1 while no complete
    // line is held. A line ends at the first CR or LF; the LF of a CR LF
    // pair is skipped, also when it arrives later.
    int TakeLine(char* out, int maximum);
    // Keeps the new bytes behind the held ones and takes the first line:
    // its length, -1 while none is complete, -2 when the bytes could not
    // be kept. Held bytes are never dropped for new ones.
    int FeedLine(char* out, int maximum, const BYTE* bytes, int count);
    // FALSE when the bytes could not be kept.
    BOOL Append(const BYTE* bytes, int count);
    void Reset();

    // The bytes held behind the last line taken, without the LF that would
    // complete a CR line end; *lineFeedPending when that LF may still come.
    const BYTE* Rest(int* length, BOOL* lineFeedPending);

    BYTE* m_pData;
    int m_nLength;
    int m_nCapacity;
    BYTE m_nLastTerminator;     // CR, LF or 0

private:
    void SkipLineFeedAfterCr();
    void Remove(int count);
};
