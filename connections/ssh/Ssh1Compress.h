// The packet compression of SSH protocol 1 behind plain C types: one zlib
// stream per direction for the life of the session, flushed partially at
// every packet. Free of Windows headers; its source is free of them too.
#pragma once

struct z_stream_s;

// The output block of a stream, grown in steps of 256 bytes.
class CSsh1ZBuffer
{
public:
    CSsh1ZBuffer();
    ~CSsh1ZBuffer();
    CSsh1ZBuffer(const CSsh1ZBuffer&) = delete;
    CSsh1ZBuffer& operator=(const CSsh1ZBuffer&) = delete;

    unsigned char* GetData(int* length) const;
    int Ready() const { return m_pStream != 0 && m_nCapacity > 0; }

protected:
    int Grow(int needed);
    int AppendBytes(const unsigned char* bytes, int n);

    unsigned char* m_pData;
    int m_nCapacity;
    int m_nLength;
    z_stream_s* m_pStream;
};

class CSsh1Compressor : public CSsh1ZBuffer
{
public:
    explicit CSsh1Compressor(int level);
    ~CSsh1Compressor();
    // The compressed body lies 12 bytes into the block (room for the
    // length and padding) with 4 spare bytes behind it (the CRC); 0 when
    // deflate failed or the block cannot grow.
    int Compress(const unsigned char* body, int length, unsigned char** out, int* outLength);
};

class CSsh1Decompressor : public CSsh1ZBuffer
{
public:
    CSsh1Decompressor();
    ~CSsh1Decompressor();
    // Inflates into the block; 0 when inflate failed, or the result is
    // empty or larger than limit.
    int Decompress(const unsigned char* data, int length, int limit);
};
