// The binary packets of SSH protocol 1.5 behind plain C types: building an
// outgoing packet, framing it (padding, CRC-32, cipher, compression) and
// opening an incoming one, with every length from the network checked.
// Free of Windows headers; its source is free of them too.
#pragma once
#include "connections/ssh/Ssh1Compress.h"
#include "connections/ssh/Ssh1Crypto.h"

// The largest packet length (type, data and CRC) protocol 1 allows, and
// so the largest a body may inflate to.
const int SSH1_MAX_PACKET = 262144;

enum Ssh1MessageType
{
    SSH1_MSG_DISCONNECT = 1,
    SSH1_SMSG_PUBLIC_KEY = 2,
    SSH1_CMSG_SESSION_KEY = 3,
    SSH1_CMSG_USER = 4,
    SSH1_CMSG_AUTH_RSA = 6,
    SSH1_SMSG_AUTH_RSA_CHALLENGE = 7,
    SSH1_CMSG_AUTH_RSA_RESPONSE = 8,
    SSH1_CMSG_AUTH_PASSWORD = 9,
    SSH1_CMSG_REQUEST_PTY = 10,
    SSH1_CMSG_WINDOW_SIZE = 11,
    SSH1_CMSG_EXEC_SHELL = 12,
    SSH1_SMSG_SUCCESS = 14,
    SSH1_SMSG_FAILURE = 15,
    SSH1_CMSG_STDIN_DATA = 16,
    SSH1_SMSG_STDOUT_DATA = 17,
    SSH1_SMSG_STDERR_DATA = 18,
    SSH1_SMSG_EXITSTATUS = 20,
    SSH1_MSG_IGNORE = 32,
    SSH1_CMSG_EXIT_CONFIRMATION = 33,
    SSH1_MSG_DEBUG = 36,
    SSH1_CMSG_REQUEST_COMPRESSION = 37,
};

// An outgoing packet: 12 free bytes (length and padding), the type byte,
// the payload, and always room for the CRC behind it.
class CSsh1PacketBuffer
{
public:
    CSsh1PacketBuffer();
    ~CSsh1PacketBuffer();
    CSsh1PacketBuffer(const CSsh1PacketBuffer&) = delete;
    CSsh1PacketBuffer& operator=(const CSsh1PacketBuffer&) = delete;

    // Every Put fails (and makes the packet fail) when memory runs out.
    void Start(int type);
    void PutByte(int value);
    void PutBytes(const void* bytes, int n);
    void PutUint32(unsigned int value);
    void PutString(const void* bytes, int n);
    // The number's bytes, unsigned big-endian; bits counts from the first
    // set bit unless given (bits > 0).
    void PutMpint(const unsigned char* bytes, int n, int bits = 0);
    // Overwrites and forgets the payload (a password, a response).
    void Wipe();

    int Failed() const { return m_bFailed; }
    unsigned char* Body() { return m_pData + 12; }
    int BodyLength() const { return m_nLength + 1; }
    unsigned char* Data() { return m_pData; }
    int Capacity() const { return m_nCapacity; }

private:
    int Reserve(int n);

    unsigned char* m_pData;
    int m_nCapacity;
    int m_nLength;      // payload bytes behind the type byte
    int m_bFailed;
};

// Reads the fields of an incoming payload; a field that runs past it
// makes this and every later read fail.
class CSsh1PacketReader
{
public:
    CSsh1PacketReader(const unsigned char* data, int length);
    int GetByte(int* value);
    int GetUint32(unsigned int* value);
    int GetBytes(const unsigned char** bytes, int n);
    int GetString(const unsigned char** bytes, int* n);
    // bits: the count the message gave.
    int GetMpint(const unsigned char** bytes, int* n, int* bits = 0);
    int Remaining() const { return m_nLength - m_nAt; }

private:
    const unsigned char* m_pData;
    int m_nLength;
    int m_nAt;
    int m_bFailed;
};

enum Ssh1PacketStatus
{
    SSH1_PACKET_OK = 0,
    SSH1_PACKET_LENGTH,         // length field outside 5 .. SSH1_MAX_PACKET
    SSH1_PACKET_CRC,
    SSH1_PACKET_CIPHER,
    SSH1_PACKET_COMPRESSION,    // deflate or inflate failed, a bomb, an empty body
    SSH1_PACKET_MEMORY,
};

// The framing state of one session: cipher, compression streams.
class CSsh1PacketCodec
{
public:
    CSsh1PacketCodec();
    ~CSsh1PacketCodec();
    CSsh1PacketCodec(const CSsh1PacketCodec&) = delete;
    CSsh1PacketCodec& operator=(const CSsh1PacketCodec&) = delete;

    CSsh1Cipher* Cipher() { return &m_cipher; }
    void CipherOn() { m_bCipherOn = 1; }
    // FALSE when either stream cannot be had (none is then used).
    int StartCompression(int level);
    int CompressionLevel() const { return m_nLevel; }

    // The bytes to send for the packet; they lie in the packet's block
    // or in the compressor's, valid until the next Seal.
    Ssh1PacketStatus Seal(CSsh1PacketBuffer* packet, const unsigned char** wire,
                          int* wireLength);

    // The length field of an incoming packet: the bytes that follow it
    // (padding, type, data and CRC), or -1 when the length is not allowed.
    static int RunLength(unsigned int length);
    // Opens the run of RunLength bytes in place; the type byte and data
    // then lie at *body (type first), *bodyLength bytes.
    Ssh1PacketStatus Open(unsigned char* run, unsigned int length, const unsigned char** body,
                          int* bodyLength);

private:
    CSsh1Cipher m_cipher;
    int m_bCipherOn;
    CSsh1Compressor* m_pCompressor;
    CSsh1Decompressor* m_pDecompressor;
    int m_nLevel;
};
