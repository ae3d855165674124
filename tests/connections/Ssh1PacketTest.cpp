// Protocol 1 packets, ciphers and CRC: published known answers, the
// framing rules and every length or body a server could send wrong.
#include <cstring>
#include <string>
#include <vector>
#include <openssl/bn.h>
#include <openssl/rsa.h>
#include "gtest_wrap.h"
#include "connections/ssh/Ssh1Packet.h"
#include "hex_text.h"

namespace {

std::string Bytes(const std::string& hex)
{
    return FromHex(hex);
}

struct CrcCase {
    const char* data;
    unsigned int crc;
};

TEST(Ssh1Crc32, StartsAtZeroWithoutFinalInversion)
{
    const CrcCase cases[] = {
        { "", 0 },
        { "abc", 0xCA6598D0u },
    };
    for (const CrcCase& c : cases)
        EXPECT_EQ(Ssh1Crc32((const unsigned char*)c.data, (int)strlen(c.data)), c.crc)
            << c.data;
    // zlib's CRC-32 of "abc", which starts and ends with all bits set.
    EXPECT_NE(Ssh1Crc32((const unsigned char*)"abc", 3), 0x352441C2u);
}

struct CipherCase {
    const char* name;
    int number;
    const char* key;
    const char* plain;
    const char* encrypted;
};

// DES-CBC: FIPS 81. TDEA: SP 800-67's first block; in the protocol 1
// form equal keys collapse to DES-CBC, a 16-byte key takes k3 = k1, and a
// second block chains each stage on its own (worked out from single DES).
// Blowfish: the protocol 1 form with its words byte-reversed.
const CipherCase kCipherCases[] = {
    { "des_fips81", SSH1_CIPHER_DES, "0123456789abcdef",
      "4e6f77206973207468652074696d6520666f7220616c6c20",
      "3fa40e8a984d48150b2e73f88dc5856a70a30640cc76dd8b" },
    { "tdea_first_block", SSH1_CIPHER_3DES,
      "0123456789abcdef23456789abcdef01456789abcdef0123", "5468652071756663",
      "a826fd8ce53b855f" },
    { "tdea_second_block", SSH1_CIPHER_3DES,
      "0123456789abcdef23456789abcdef01456789abcdef0123", "54686520717566635468652071756663",
      "a826fd8ce53b855fa153e16b3af6ce8e" },
    { "tdea_equal_keys_are_des", SSH1_CIPHER_3DES,
      "0123456789abcdef0123456789abcdef0123456789abcdef",
      "4e6f77206973207468652074696d6520666f7220616c6c20",
      "3fa40e8a984d48150b2e73f88dc5856a70a30640cc76dd8b" },
    { "tdea_16_byte_key_takes_k1_again", SSH1_CIPHER_3DES,
      "0123456789abcdef23456789abcdef01", "5468652071756663",
      nullptr },
    { "ssh1_blowfish", SSH1_CIPHER_BLOWFISH,
      "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
      "30313233343536373839616263646566", "0c2db65ba929d54d0ba5dfee1fabbfa9" },
};

class Ssh1Ciphers : public testing::TestWithParam<CipherCase> {};

TEST_P(Ssh1Ciphers, KnownAnswersBothWays)
{
    const CipherCase& c = GetParam();
    std::string key = Bytes(c.key), plain = Bytes(c.plain);
    std::string expected;
    if (c.encrypted) {
        expected = Bytes(c.encrypted);
    } else {
        // k3 = k1: the same as the 24-byte key k1 k2 k1.
        std::string full = key + key.substr(0, 8);
        CSsh1Cipher reference;
        ASSERT_TRUE(reference.Setup(c.number, (const unsigned char*)full.data(), 24));
        expected = plain;
        ASSERT_TRUE(reference.Transform((unsigned char*)&expected[0], (int)expected.size(), 1));
        EXPECT_NE(expected, plain);
    }
    CSsh1Cipher cipher;
    ASSERT_TRUE(cipher.Setup(c.number, (const unsigned char*)key.data(), (int)key.size()));
    std::string data = plain;
    ASSERT_TRUE(cipher.Transform((unsigned char*)&data[0], (int)data.size(), 1));
    EXPECT_EQ(ToHex(data), ToHex(expected));
    ASSERT_TRUE(cipher.Transform((unsigned char*)&data[0], (int)data.size(), 0));
    EXPECT_EQ(ToHex(data), ToHex(plain));
}

INSTANTIATE_TEST_SUITE_P(Vectors, Ssh1Ciphers, testing::ValuesIn(kCipherCases),
                         [](const testing::TestParamInfo<CipherCase>& info) {
                             return std::string(info.param.name);
                         });

// The chains run on from packet to packet: two runs of 8 bytes give what
// one run of 16 does.
TEST(Ssh1Cipher, ChainsCarryAcrossRuns)
{
    for (int number : { SSH1_CIPHER_DES, SSH1_CIPHER_3DES, SSH1_CIPHER_BLOWFISH }) {
        unsigned char key[32];
        for (int i = 0; i < 32; i++)
            key[i] = (unsigned char)(i * 7 + 1);
        CSsh1Cipher whole, split;
        ASSERT_TRUE(whole.Setup(number, key, 32));
        ASSERT_TRUE(split.Setup(number, key, 32));
        unsigned char a[16], b[16];
        memcpy(a, "sixteen bytes!!!", 16);
        memcpy(b, a, 16);
        ASSERT_TRUE(whole.Transform(a, 16, 1));
        ASSERT_TRUE(split.Transform(b, 8, 1));
        ASSERT_TRUE(split.Transform(b + 8, 8, 1));
        EXPECT_EQ(memcmp(a, b, 16), 0) << number;
        EXPECT_FALSE(split.Transform(b, 7, 1)) << "not a whole block";
    }
}

// One side seals, the other opens, as client and server would.
struct Link {
    CSsh1PacketCodec sender, receiver;

    void Encrypt(int number)
    {
        unsigned char key[32];
        for (int i = 0; i < 32; i++)
            key[i] = (unsigned char)(0xA0 + i);
        ASSERT_TRUE(sender.Cipher()->Setup(number, key, 32));
        ASSERT_TRUE(receiver.Cipher()->Setup(number, key, 32));
        sender.CipherOn();
        receiver.CipherOn();
    }

    // The wire bytes of one packet.
    std::string Seal(CSsh1PacketBuffer* packet)
    {
        const unsigned char* wire = nullptr;
        int length = 0;
        EXPECT_EQ(sender.Seal(packet, &wire, &length), SSH1_PACKET_OK);
        return wire ? std::string((const char*)wire, length) : std::string();
    }

    Ssh1PacketStatus Open(std::string wire, std::string* body)
    {
        if (wire.size() < 4)
            return SSH1_PACKET_LENGTH;
        const unsigned char* p = (const unsigned char*)wire.data();
        unsigned int length = (unsigned)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
        int run = CSsh1PacketCodec::RunLength(length);
        if (run < 0)
            return SSH1_PACKET_LENGTH;
        EXPECT_EQ((size_t)run + 4, wire.size());
        const unsigned char* opened = nullptr;
        int openedLength = 0;
        Ssh1PacketStatus status =
            receiver.Open((unsigned char*)&wire[4], length, &opened, &openedLength);
        if (status == SSH1_PACKET_OK)
            body->assign((const char*)opened, openedLength);
        return status;
    }
};

struct FrameCase {
    const char* name;
    int payload;        // bytes behind the type byte
    int padding;
};

// Length counts type, data and CRC; padding fills to a multiple of 8,
// never 0 bytes.
const FrameCase kFrameCases[] = {
    { "type_only", 0, 3 },
    { "multiple_of_8_gets_8", 3, 8 },
    { "one_byte_more", 4, 7 },
    { "large", 4000, 8 - (4000 + 5) % 8 },
};

TEST(Ssh1Packet, PaddingAndLengthOnTheWire)
{
    for (const FrameCase& c : kFrameCases) {
        Link link;
        CSsh1PacketBuffer packet;
        packet.Start(SSH1_CMSG_STDIN_DATA);
        packet.PutBytes(std::string(c.payload, 'x').data(), c.payload);
        std::string wire = link.Seal(&packet);
        const unsigned char* p = (const unsigned char*)wire.data();
        unsigned int length = (unsigned)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3];
        EXPECT_EQ(length, (unsigned)c.payload + 5) << c.name;
        EXPECT_EQ(wire.size(), 4u + c.padding + length) << c.name;
        std::string body;
        ASSERT_EQ(link.Open(wire, &body), SSH1_PACKET_OK) << c.name;
        EXPECT_EQ(body, std::string(1, (char)SSH1_CMSG_STDIN_DATA) + std::string(c.payload, 'x'))
            << c.name;
    }
}

// Every cipher, with and without compression, over a run of packets, so
// that chains and streams carry on.
TEST(Ssh1Packet, RoundTripsWithEveryCipherAndCompression)
{
    for (int number : { SSH1_CIPHER_DES, SSH1_CIPHER_3DES, SSH1_CIPHER_BLOWFISH }) {
        for (int level : { 0, 1, 6, 9 }) {
            Link link;
            link.Encrypt(number);
            if (level) {
                ASSERT_TRUE(link.sender.StartCompression(level));
                ASSERT_TRUE(link.receiver.StartCompression(level));
            }
            for (int i = 0; i < 20; i++) {
                std::string data(i * 997 % 9000, (char)('a' + i));
                CSsh1PacketBuffer packet;
                packet.Start(SSH1_SMSG_STDOUT_DATA);
                packet.PutString(data.data(), (int)data.size());
                std::string body;
                ASSERT_EQ(link.Open(link.Seal(&packet), &body), SSH1_PACKET_OK)
                    << number << " " << level << " " << i;
                CSsh1PacketReader reader((const unsigned char*)body.data() + 1,
                                         (int)body.size() - 1);
                const unsigned char* got = nullptr;
                int n = 0;
                ASSERT_TRUE(reader.GetString(&got, &n));
                EXPECT_EQ(std::string((const char*)got, n), data);
            }
        }
    }
}

TEST(Ssh1Packet, LengthFieldsOutsideTheLimitsAreRefused)
{
    const struct {
        unsigned int length;
        int run;
    } cases[] = {
        { 0, -1 }, { 4, -1 }, { 5, 8 }, { 8, 16 }, { 262144, 262152 }, { 262145, -1 },
        { 0xFFFFFFFFu, -1 }, { 0x80000000u, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSsh1PacketCodec::RunLength(c.length), c.run) << c.length;
}

TEST(Ssh1Packet, DamagedPacketsFailWithTheirReason)
{
    Link link;
    CSsh1PacketBuffer packet;
    packet.Start(SSH1_SMSG_SUCCESS);
    std::string wire = link.Seal(&packet), body;
    for (size_t i = 4; i < wire.size(); i++) {
        std::string damaged = wire;
        damaged[i] ^= 0x10;
        EXPECT_EQ(link.Open(damaged, &body), SSH1_PACKET_CRC) << "byte " << i;
    }
    // Encrypted, a changed byte also breaks the CRC.
    Link secret;
    secret.Encrypt(SSH1_CIPHER_3DES);
    std::string sealed = secret.Seal(&packet);
    sealed[6] ^= 1;
    EXPECT_EQ(secret.Open(sealed, &body), SSH1_PACKET_CRC);
}

// Once the cipher is on, a packet it cannot encrypt is refused, never
// handed out in the clear.
TEST(Ssh1Packet, NoClearTextWhenTheCipherFails)
{
    CSsh1PacketCodec codec;
    codec.CipherOn();   // no key was set up: every operation fails
    CSsh1PacketBuffer packet;
    packet.Start(SSH1_CMSG_AUTH_PASSWORD);
    packet.PutString("secret", 6);
    const unsigned char* wire = nullptr;
    int length = 0;
    EXPECT_EQ(codec.Seal(&packet, &wire, &length), SSH1_PACKET_CIPHER);
    EXPECT_EQ(wire, nullptr);
    EXPECT_EQ(length, 0);
    std::string run(16, '\0');
    const unsigned char* body = nullptr;
    int bodyLength = 0;
    EXPECT_EQ(codec.Open((unsigned char*)&run[0], 8, &body, &bodyLength), SSH1_PACKET_CIPHER);
}

// A body must inflate to 1 .. 262144 bytes; a bomb stops at the limit.
TEST(Ssh1Packet, DecompressionBombAndEmptyBodyFail)
{
    struct {
        const char* name;
        std::string plain;
        Ssh1PacketStatus status;
    } cases[] = {
        { "bomb", std::string(1, '\x11') + std::string(SSH1_MAX_PACKET + 4096, '\0'),
          SSH1_PACKET_COMPRESSION },
        { "at_the_limit", std::string(1, '\x11') + std::string(SSH1_MAX_PACKET - 1, 'z'),
          SSH1_PACKET_OK },
        { "empty", std::string(), SSH1_PACKET_COMPRESSION },
    };
    for (const auto& c : cases) {
        // The server side's stream, made by hand: our sender never seals
        // such bodies.
        CSsh1Compressor deflater(6);
        unsigned char* compressed = nullptr;
        int n = 0;
        ASSERT_TRUE(deflater.Compress((const unsigned char*)c.plain.data(), (int)c.plain.size(),
                                      &compressed, &n));
        std::string run(8 - (n + 4) % 8, '\x5a');
        run.append((const char*)compressed, n);
        unsigned int crc = Ssh1Crc32((const unsigned char*)run.data(), (int)run.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            run += (char)(crc >> shift);
        CSsh1PacketCodec receiver;
        ASSERT_TRUE(receiver.StartCompression(6));
        const unsigned char* body = nullptr;
        int bodyLength = 0;
        EXPECT_EQ(receiver.Open((unsigned char*)&run[0], (unsigned)n + 4, &body, &bodyLength),
                  c.status)
            << c.name;
    }
}

TEST(Ssh1PacketReader, FieldsMustFitThePayload)
{
    const struct {
        const char* name;
        const char* hex;
        bool string;
        bool ok;
    } cases[] = {
        { "string", "00000002abcd", true, true },
        { "string_too_long", "00000003abcd", true, false },
        { "string_huge", "ffffffffabcd", true, false },
        { "cut_length", "000000", true, false },
        { "mpint", "0010abcd", false, true },
        { "mpint_too_long", "0011abcd", false, false },
        { "mpint_cut", "00", false, false },
        { "mpint_zero_bits", "0000", false, true },
    };
    for (const auto& c : cases) {
        std::string data = Bytes(c.hex);
        CSsh1PacketReader reader((const unsigned char*)data.data(), (int)data.size());
        const unsigned char* bytes = nullptr;
        int n = 0;
        bool ok = c.string ? reader.GetString(&bytes, &n) : reader.GetMpint(&bytes, &n);
        EXPECT_EQ(ok, c.ok) << c.name;
        unsigned int value;
        if (!c.ok)
            EXPECT_FALSE(reader.GetUint32(&value)) << c.name << ": a failed reader stays failed";
    }
}

TEST(Ssh1PacketBuffer, MpintCountsBitsFromTheFirstSetBit)
{
    const struct {
        const char* number;
        const char* field;
    } cases[] = {
        { "01", "000101" }, { "0080", "000880" }, { "7fff", "000f7fff" }, { "00000001", "000101" },
    };
    for (const auto& c : cases) {
        Link link;
        CSsh1PacketBuffer packet;
        packet.Start(SSH1_CMSG_AUTH_RSA);
        std::string number = Bytes(c.number);
        packet.PutMpint((const unsigned char*)number.data(), (int)number.size());
        std::string body;
        ASSERT_EQ(link.Open(link.Seal(&packet), &body), SSH1_PACKET_OK);
        EXPECT_EQ(ToHex(body.substr(1)), c.field) << c.number;
    }
}

// An RSA key from OpenSSL with its numbers in the order the key file
// holds them: n, e, d, iqmp, q, p.
rsa_st* MakeKey(int bits, std::string numbers[6])
{
    RSA* key = RSA_new();
    BIGNUM* e = BN_new();
    BN_set_word(e, 65537);
    RSA_generate_key_ex(key, bits, e, nullptr);
    BN_free(e);
    const BIGNUM* v[6] = { RSA_get0_n(key), RSA_get0_e(key), RSA_get0_d(key),
                           RSA_get0_iqmp(key), RSA_get0_q(key), RSA_get0_p(key) };
    for (int i = 0; i < 6; i++) {
        numbers[i].resize(BN_num_bytes(v[i]));
        BN_bn2bin(v[i], (unsigned char*)&numbers[i][0]);
    }
    RSA_free(key);
    const unsigned char* p[6];
    int lengths[6];
    for (int i = 0; i < 6; i++) {
        p[i] = (const unsigned char*)numbers[i].data();
        lengths[i] = (int)numbers[i].size();
    }
    return Ssh1RsaFromPrivate(p, lengths);
}

// Sealed for the two keys, opened the way the server does: the larger
// key first, the number right-aligned to 32 bytes, the session id XORed
// out again.
TEST(Ssh1SessionKey, SealsWithBothKeysInSizeOrder)
{
    std::string hostNumbers[6], serverNumbers[6];
    rsa_st* host = MakeKey(1024, hostNumbers);
    rsa_st* server = MakeKey(768, serverNumbers);
    ASSERT_TRUE(host && server);
    unsigned char sessionKey[32], sessionId[16];
    for (int i = 0; i < 32; i++)
        sessionKey[i] = (unsigned char)(i == 0 ? 0 : i * 5);
    for (int i = 0; i < 16; i++)
        sessionId[i] = (unsigned char)(i == 0 ? 0 : 0x30 + i);
    unsigned char sealed[256], inner[256], plain[256];
    int n = Ssh1SealSessionKey(sessionKey, sessionId, host, server, sealed, sizeof sealed);
    ASSERT_EQ(n, 128);
    int m = Ssh1RsaPrivateDecrypt(sealed, n, inner, host);
    ASSERT_GT(m, 0);
    int k = Ssh1RsaPrivateDecrypt(inner, m, plain, server);
    ASSERT_GT(k, 0);
    ASSERT_LE(k, 32);
    unsigned char key[32] = {};
    memcpy(key + 32 - k, plain, k);
    for (int i = 0; i < 16; i++)
        key[i] ^= sessionId[i];
    EXPECT_EQ(memcmp(key, sessionKey, 32), 0);

    // Keys too close in size cannot nest: the outer one must be 11 bytes
    // longer.
    std::string closeNumbers[6];
    rsa_st* close = MakeKey(1000, closeNumbers);
    EXPECT_EQ(Ssh1SealSessionKey(sessionKey, sessionId, host, close, sealed, sizeof sealed), -1);
    Ssh1RsaFree(close);
    Ssh1RsaFree(host);
    Ssh1RsaFree(server);
}

// The challenge is a 256-bit number; the response hashes it as 32 bytes,
// also when the server encrypted only its 31 own bytes.
TEST(Ssh1RsaChallenge, ResponseHashesTheNumberAs32Bytes)
{
    std::string numbers[6];
    rsa_st* key = MakeKey(1024, numbers);
    ASSERT_TRUE(key);
    unsigned char sessionId[16];
    memset(sessionId, 0x42, 16);
    for (int size : { 32, 31, 33 }) {
        std::string number(size, '\x5c');
        unsigned char challenge[128], response[16], expected[16];
        int n = Ssh1RsaPublicEncrypt((const unsigned char*)number.data(), size, challenge, key);
        ASSERT_EQ(n, 128);
        int ok = Ssh1RsaChallengeResponse(response, key, challenge, n, sessionId);
        if (size > 32) {
            EXPECT_FALSE(ok) << "more than 32 bytes";
            continue;
        }
        ASSERT_TRUE(ok) << size;
        std::string full = std::string(32 - size, '\0') + number;
        Md5OfThree(expected, full.data(), 32, sessionId, 16, "", 0);
        EXPECT_EQ(memcmp(response, expected, 16), 0) << size;
    }
    Ssh1RsaFree(key);
}

}  // namespace
