/*
 * Builds, seals and opens protocol 1 packets with as little copying as possible. An outgoing body
 * is written behind 12 free bytes, so that Seal can put padding and length in front of it and the
 * CRC behind it in the same block. Open works in place on the received run, and the reader hands
 * out pointers into the payload, not copies. Errors in the buffer and the reader stick, so a
 * caller may chain calls and look at the result once. The codec's cipher chains run on from packet
 * to packet, so packets must be sealed in the order they are sent and opened in the order they
 * arrive.
 */
#include "connections/ssh/Ssh1Packet.h"
#include <cstring>
#include <new>
#include "connections/ssh/SshCrypto.h"

static void PutBigEndian(unsigned char* p, unsigned int value)
{
    p[0] = (unsigned char)(value >> 24);
    p[1] = (unsigned char)(value >> 16);
    p[2] = (unsigned char)(value >> 8);
    p[3] = (unsigned char)value;
}

static unsigned int GetBigEndian(const unsigned char* p)
{
    return (unsigned int)p[0] << 24 | (unsigned int)p[1] << 16 | (unsigned int)p[2] << 8 | p[3];
}

CSsh1PacketBuffer::CSsh1PacketBuffer()
    : m_pData(new (std::nothrow) unsigned char[256]), m_nCapacity(m_pData ? 256 : 0),
      m_nLength(0), m_bFailed(0)
{
}

CSsh1PacketBuffer::~CSsh1PacketBuffer()
{
    Wipe();
    delete[] m_pData;
}

// Room for n more payload bytes and the CRC behind them.
int CSsh1PacketBuffer::Reserve(int n)
{
    if (m_bFailed)
        return 0;
    // Both operands stay within SSH1_MAX_PACKET, so neither the subtraction nor the sum below can
    // overflow an int.
    if (n < 0 || n > SSH1_MAX_PACKET || m_nLength > SSH1_MAX_PACKET - n) {
        m_bFailed = 1;
        return 0;
    }
    int needed = 12 + 1 + m_nLength + n + 4;
    if (needed <= m_nCapacity)
        return 1;
    // Growing by half keeps a run of small Puts from reallocating each time: 257 bytes needed
    // gives 257 + 128 = 385.
    int capacity = needed + needed / 2;
    unsigned char* data = new (std::nothrow) unsigned char[capacity];
    if (!data) {
        m_bFailed = 1;
        return 0;
    }
    // The old block may hold a password, so it is wiped before it is freed.
    if (m_pData) {
        memcpy(data, m_pData, 13 + m_nLength);
        SshWipe(m_pData, m_nCapacity);
    }
    delete[] m_pData;
    m_pData = data;
    m_nCapacity = capacity;
    return 1;
}

// Clears an earlier failure, so one buffer serves many packets. If the constructor got no memory,
// Reserve tries again here.
void CSsh1PacketBuffer::Start(int type)
{
    m_nLength = 0;
    m_bFailed = 0;
    if (Reserve(0))
        m_pData[12] = (unsigned char)type;
}

void CSsh1PacketBuffer::PutBytes(const void* bytes, int n)
{
    if (Reserve(n)) {
        memcpy(m_pData + 13 + m_nLength, bytes, n);
        m_nLength += n;
    }
}

void CSsh1PacketBuffer::PutByte(int value)
{
    unsigned char byte = (unsigned char)value;
    PutBytes(&byte, 1);
}

void CSsh1PacketBuffer::PutUint32(unsigned int value)
{
    unsigned char bytes[4];
    PutBigEndian(bytes, value);
    PutBytes(bytes, 4);
}

void CSsh1PacketBuffer::PutString(const void* bytes, int n)
{
    PutUint32((unsigned int)n);
    PutBytes(bytes, n);
}

void CSsh1PacketBuffer::PutMpint(const unsigned char* bytes, int n, int bits)
{
    // Zero bytes are stripped only when the count is to be worked out; with a count given the
    // bytes go out as they are.
    while (bits <= 0 && n > 0 && bytes[0] == 0) {
        bytes++;
        n--;
    }
    if (bits <= 0) {
        bits = n * 8;
        // Each zero bit above the first set one lowers the count: 01 FF starts at 16 and loses 7,
        // giving 9. An empty number starts from 0x80, so the loop ends at once with 0 bits.
        for (unsigned char top = n ? bytes[0] : 0x80; !(top & 0x80); top <<= 1)
            bits--;
    }
    if (bits > 0xFFFF || (bits + 7) / 8 != n) {
        m_bFailed = 1;
        return;
    }
    unsigned char count[2] = { (unsigned char)(bits >> 8), (unsigned char)bits };
    PutBytes(count, 2);
    PutBytes(bytes, n);
}

// Clears the whole block, not just the payload, because Seal leaves padding and CRC around it. The
// block is kept for the next Start.
void CSsh1PacketBuffer::Wipe()
{
    if (m_pData)
        SshWipe(m_pData, m_nCapacity);
    m_nLength = 0;
}

CSsh1PacketReader::CSsh1PacketReader(const unsigned char* data, int length)
    : m_pData(data), m_nLength(length > 0 ? length : 0), m_nAt(0), m_bFailed(0)
{
}

// The test relies on 0 <= m_nAt <= m_nLength; comparing n with what is left avoids an overflow
// that m_nAt + n could have.
int CSsh1PacketReader::GetBytes(const unsigned char** bytes, int n)
{
    if (m_bFailed || n < 0 || n > m_nLength - m_nAt) {
        m_bFailed = 1;
        return 0;
    }
    *bytes = m_pData + m_nAt;
    m_nAt += n;
    return 1;
}

int CSsh1PacketReader::GetByte(int* value)
{
    const unsigned char* p;
    if (!GetBytes(&p, 1))
        return 0;
    *value = p[0];
    return 1;
}

int CSsh1PacketReader::GetUint32(unsigned int* value)
{
    const unsigned char* p;
    if (!GetBytes(&p, 4))
        return 0;
    *value = GetBigEndian(p);
    return 1;
}

int CSsh1PacketReader::GetString(const unsigned char** bytes, int* n)
{
    unsigned int length = 0;
    // Compared as unsigned before the cast to int, so a length such as 0xFFFFFFFF is refused and
    // does not turn negative.
    if (!GetUint32(&length) || length > (unsigned int)(m_nLength - m_nAt)) {
        m_bFailed = 1;
        return 0;
    }
    *n = (int)length;
    return GetBytes(bytes, *n);
}

int CSsh1PacketReader::GetMpint(const unsigned char** bytes, int* n, int* bits)
{
    const unsigned char* count;
    if (!GetBytes(&count, 2))
        return 0;
    int b = count[0] << 8 | count[1];
    if (bits)
        *bits = b;
    *n = (b + 7) / 8;
    return GetBytes(bytes, *n);
}

CSsh1PacketCodec::CSsh1PacketCodec()
    : m_bCipherOn(0), m_pCompressor(NULL), m_pDecompressor(NULL), m_nLevel(0)
{
}

CSsh1PacketCodec::~CSsh1PacketCodec()
{
    delete m_pCompressor;
    delete m_pDecompressor;
}

// The streams are stored only when both are ready, so a failure leaves the codec sending and
// receiving uncompressed.
int CSsh1PacketCodec::StartCompression(int level)
{
    CSsh1Decompressor* decompressor = new (std::nothrow) CSsh1Decompressor;
    CSsh1Compressor* compressor = new (std::nothrow) CSsh1Compressor(level);
    if (!decompressor || !compressor || !decompressor->Ready() || !compressor->Ready()) {
        delete decompressor;
        delete compressor;
        return 0;
    }
    m_pDecompressor = decompressor;
    m_pCompressor = compressor;
    m_nLevel = level;
    return 1;
}

Ssh1PacketStatus CSsh1PacketCodec::Seal(CSsh1PacketBuffer* packet, const unsigned char** wire,
                                        int* wireLength)
{
    // Must come before Body(), since a failed buffer may have no block at all.
    if (packet->Failed())
        return SSH1_PACKET_MEMORY;
    unsigned char* body = packet->Body();
    int bodyLength = packet->BodyLength();
    if (m_pCompressor) {
        unsigned char* compressed = NULL;
        int compressedLength = 0;
        if (!m_pCompressor->Compress(body, bodyLength, &compressed, &compressedLength))
            return SSH1_PACKET_COMPRESSION;
        body = compressed;
        bodyLength = compressedLength;
    }
    if (bodyLength + 4 > SSH1_MAX_PACKET)
        return SSH1_PACKET_LENGTH;
    // Both blocks keep 12 bytes in front of the body and 4 behind it.
    int padding = 8 - (bodyLength + 4) % 8;
    // A body of 1 byte gets 8 - 5 % 8 = 3 bytes of padding, one of 4 bytes gets 8 - 8 % 8 = 8.
    // Padding is thus 1 to 8 bytes and, with the length field, fits the 12 bytes in front.
    unsigned char* run = body - padding;
    if (!Ssh1RandomBytes(run, padding))
        return SSH1_PACKET_CIPHER;
    int runLength = padding + bodyLength + 4;
    // The CRC covers padding and body in the clear, so it is written before the cipher runs and is
    // encrypted with them.
    PutBigEndian(body + bodyLength, Ssh1Crc32(run, padding + bodyLength));
    if (m_bCipherOn && !m_cipher.Transform(run, runLength, 1))
        return SSH1_PACKET_CIPHER;
    // The length stays unencrypted and leaves out the padding; the receiver works that out from
    // it.
    PutBigEndian(run - 4, (unsigned int)(bodyLength + 4));
    *wire = run - 4;
    *wireLength = 4 + runLength;
    return SSH1_PACKET_OK;
}

int CSsh1PacketCodec::RunLength(unsigned int length)
{
    if (length < 5 || length > (unsigned int)SSH1_MAX_PACKET)
        return -1;
    // Mirrors the padding in Seal: length 5 gives 5 + 8 - 5 = 8, length 8 gives 16.
    return (int)length + 8 - (int)(length % 8);
}

Ssh1PacketStatus CSsh1PacketCodec::Open(unsigned char* run, unsigned int length,
                                        const unsigned char** body, int* bodyLength)
{
    int runLength = RunLength(length);
    if (runLength < 0)
        return SSH1_PACKET_LENGTH;
    if (m_bCipherOn && !m_cipher.Transform(run, runLength, 0))
        return SSH1_PACKET_CIPHER;
    // Checked after decryption and before inflating, so damaged data never reaches the
    // decompressor's running state.
    if (Ssh1Crc32(run, runLength - 4) != GetBigEndian(run + runLength - 4))
        return SSH1_PACKET_CRC;
    int padding = runLength - (int)length;
    *body = run + padding;
    *bodyLength = (int)length - 4;
    if (m_pDecompressor) {
        if (!m_pDecompressor->Decompress(*body, *bodyLength, SSH1_MAX_PACKET))
            return SSH1_PACKET_COMPRESSION;
        *body = m_pDecompressor->GetData(bodyLength);
    }
    return SSH1_PACKET_OK;
}
