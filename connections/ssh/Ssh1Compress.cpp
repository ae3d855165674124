/*
 * Compresses and inflates packet bodies with one zlib stream per object. The stream remembers
 * earlier packets, so bodies have to pass through in the order of the connection, and none may be
 * left out. The base class owns the output block and the stream's memory, while the derived
 * classes begin and end the zlib state. Both loops run through a work area on the stack and append
 * to the block, which the next call overwrites.
 */
#include "connections/ssh/Ssh1Compress.h"
#include <cstring>
#include <new>
#include <zlib.h>

static const int kWorkArea = 4096;

// Value-initializing z_stream leaves its allocator pointers NULL, which makes zlib use its own.
// Failed allocations do not throw; they show in Ready.
CSsh1ZBuffer::CSsh1ZBuffer()
    : m_pData(new (std::nothrow) unsigned char[1024]), m_nCapacity(m_pData ? 1024 : 0),
      m_nLength(0), m_pStream(new (std::nothrow) z_stream())
{
}

CSsh1ZBuffer::~CSsh1ZBuffer()
{
    // The derived destructor has already run and ended the zlib state, which needs this memory.
    delete m_pStream;
    delete[] m_pData;
}

unsigned char* CSsh1ZBuffer::GetData(int* length) const
{
    *length = m_nLength;
    return m_pData;
}

int CSsh1ZBuffer::Grow(int needed)
{
    if (needed <= m_nCapacity)
        return 1;
    // A negative value is a sum that overflowed in the caller.
    if (needed < 0 || needed > (1 << 30))
        return 0;
    // Rounds up to a step above: 1025 gives 1280, and an exact 1280 gives 1536.
    int capacity = (needed / 256) * 256 + 256;
    unsigned char* data = new (std::nothrow) unsigned char[capacity];
    if (!data)
        return 0;
    if (m_nLength > 0)
        memcpy(data, m_pData, m_nLength);
    delete[] m_pData;
    m_pData = data;
    m_nCapacity = capacity;
    return 1;
}

int CSsh1ZBuffer::AppendBytes(const unsigned char* bytes, int n)
{
    if (n > m_nCapacity - m_nLength && !Grow(m_nLength + n))
        return 0;
    memcpy(m_pData + m_nLength, bytes, n);
    m_nLength += n;
    return 1;
}

CSsh1Compressor::CSsh1Compressor(int level)
{
    // The macro passes this zlib's version and stream size.
    if (m_pStream && deflateInit(m_pStream, level) != Z_OK) {
        // With the pointer NULL, Ready reports failure and the destructor does not end a stream
        // that was not begun.
        delete m_pStream;
        m_pStream = NULL;
    }
}

CSsh1Compressor::~CSsh1Compressor()
{
    if (m_pStream)
        deflateEnd(m_pStream);
}

int CSsh1Compressor::Compress(const unsigned char* body, int length, unsigned char** out,
                              int* outLength)
{
    if (!Ready() || !Grow(12))
        return 0;
    m_nLength = 12;
    m_pStream->next_in = (Bytef*)body;
    m_pStream->avail_in = (uInt)length;
    unsigned char work[kWorkArea];
    int status;
    do {
        m_pStream->next_out = work;
        m_pStream->avail_out = sizeof work;
        // The partial flush brings out everything for this packet, so the peer can inflate it
        // without the next one.
        status = deflate(m_pStream, Z_PARTIAL_FLUSH);
        // Z_BUF_ERROR: the last call had filled the work area exactly and
        // nothing was left to do.
        if (status == Z_BUF_ERROR && m_pStream->avail_in == 0)
            break;
        if (status != Z_OK || !AppendBytes(work, (int)(sizeof work - m_pStream->avail_out)))
            return 0;
    } while (m_pStream->avail_out == 0 || m_pStream->avail_in > 0);
    // This may move the block, so *out is taken only afterwards.
    if (!Grow(m_nLength + 4))
        return 0;
    *out = m_pData + 12;
    *outLength = m_nLength - 12;
    return 1;
}

CSsh1Decompressor::CSsh1Decompressor()
{
    if (m_pStream && inflateInit(m_pStream) != Z_OK) {
        delete m_pStream;
        m_pStream = NULL;
    }
}

CSsh1Decompressor::~CSsh1Decompressor()
{
    if (m_pStream)
        inflateEnd(m_pStream);
}

int CSsh1Decompressor::Decompress(const unsigned char* data, int length, int limit)
{
    if (!Ready())
        return 0;
    m_nLength = 0;
    m_pStream->next_in = (Bytef*)data;
    m_pStream->avail_in = (uInt)length;
    unsigned char work[kWorkArea];
    for (;;) {
        m_pStream->next_out = work;
        m_pStream->avail_out = sizeof work;
        int status = inflate(m_pStream, Z_PARTIAL_FLUSH);
        int produced = (int)(sizeof work - m_pStream->avail_out);
        // Z_BUF_ERROR: no progress was possible, all input is taken.
        if (status == Z_BUF_ERROR && produced == 0)
            break;
        // The limit is tested before the bytes are kept, so a small packet that inflates
        // enormously cannot grow the block beyond it.
        if (status != Z_OK || produced > limit - m_nLength || !AppendBytes(work, produced))
            return 0;
        // Room left in the work area shows that zlib holds back no more output for this input.
        if (m_pStream->avail_in == 0 && m_pStream->avail_out > 0)
            break;
    }
    return m_nLength >= 1;
}
