#include "platform/win32.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include "gtest_wrap.h"
#include "SshHostTools.h"
#include "SshTestKeys.h"
#include "connections/ssh/SshKeyCrypto.h"
#include "connections/ssh/SshKeyText.h"
#include "connections/ssh/SshText.h"

namespace {

std::string g_keys;

class KeyFiles : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_keys = MakeHostTempDir("vexaro-key-files");
        ASSERT_EQ(RunHostCommand(std::string(SSH_PEERS_DIR "/make_keys.sh ") + g_keys), 0);
    }
    static void TearDownTestSuite() { RemoveHostTree(g_keys); }
};

// The prompt of the tests: answers from a list, NULL for cancel.
struct Prompter {
    const char* answer;
    int asked;
};

int AnswerPassphrase(char* buffer, int size, int rwflag, void* userData)
{
    (void)rwflag;
    Prompter* prompter = (Prompter*)userData;
    prompter->asked++;
    if (!prompter->answer)
        return 0;
    int n = (int)strlen(prompter->answer);
    n = n < size - 1 ? n : size - 1;
    memcpy(buffer, prompter->answer, n);
    buffer[n] = 0;
    return n;
}

std::string FileText(const std::string& name)
{
    std::string text;
    ReadHostFile(g_keys + "/" + name, &text);
    return text;
}

std::string ReadPassphrase(const char* file)
{
    return file ? FileText(file) : std::string();
}

// "type base64" of a one-line public key, without its comment.
std::string KeyPart(const std::string& line)
{
    size_t blank = line.find(' ');
    size_t end = line.find_first_of(" \r\n", blank + 1);
    return line.substr(0, end);
}

// What ssh-keygen derives from the decoded key: its public key.
std::string PublicKeyOf(const SshPrivateKey& key, const std::string& name)
{
    std::string path = g_keys + "/decoded_" + name;
    WriteHostFile(path, std::string(key.pem, key.pemLength));
    std::string line;
    RunHostCommand("ssh-keygen -y -f " + path, &line);
    return KeyPart(line);
}

struct GoodKeyCase {
    const char* file;
    const char* passphraseFile;     // NULL: not encrypted
    const char* type;
};

const GoodKeyCase kGoodKeys[] = {
    {"rsa_pem", NULL, "ssh-rsa"},
    {"rsa_pem_enc", "", "ssh-rsa"},     // "" stands for "secret phrase"
    {"dsa_pem", NULL, "ssh-dss"},
    {"dsa_pem_enc", "", "ssh-dss"},
    {"rsa_pkcs8_enc", "", "ssh-rsa"},
    {"rsa_des", "pass_short", "ssh-rsa"},
    {"rsa_com", NULL, "ssh-rsa"},
    {"rsa_com_short", "pass_short", "ssh-rsa"},
    {"rsa_com_long", "pass_long", "ssh-rsa"},
    {"rsa_com_24", "pass_24", "ssh-rsa"},
    {"rsa_com_23", "pass_23", "ssh-rsa"},
    {"rsa_com_continued", "pass_short", "ssh-rsa"},
    {"dsa_com", NULL, "ssh-dss"},
    {"dsa_com_short", "pass_short", "ssh-dss"},
    {"dsa_com_long", "pass_long", "ssh-dss"},
    {"e3_com", "pass_short", "ssh-rsa"},
    {"e17_com", "pass_short", "ssh-rsa"},
    {"e35_com", "pass_short", "ssh-rsa"},
    {"e65537_com", "pass_short", "ssh-rsa"},
    {"e4294967297_com", "pass_short", "ssh-rsa"},
};

TEST_F(KeyFiles, EveryKindDecodesToTheSameKey)
{
    for (const GoodKeyCase& c : kGoodKeys) {
        std::string passphrase = !c.passphraseFile ? ""
                                 : c.passphraseFile[0] ? ReadPassphrase(c.passphraseFile)
                                                       : "secret phrase";
        Prompter prompter = { passphrase.c_str(), 0 };
        std::string data = FileText(c.file);
        SshPrivateKey key;
        ASSERT_EQ(SshReadPrivateKey(data.data(), data.size(), AnswerPassphrase, &prompter, &key),
                  SSHKEY_OK) << c.file << ": " << key.detail;
        EXPECT_STREQ(key.type, c.type) << c.file;
        EXPECT_EQ(prompter.asked, c.passphraseFile ? 1 : 0) << c.file;
        EXPECT_EQ(PublicKeyOf(key, c.file), KeyPart(FileText(std::string(c.file) + ".ref")))
            << c.file;
        EXPECT_TRUE(LibraryReadsPrivateKey(key.pem, key.pemLength, c.type)) << c.file;
        SshFreePrivateKey(&key);
        EXPECT_EQ(key.pem, nullptr);
    }
}

struct BadKeyCase {
    const char* file;
    const char* answer;     // NULL: the prompt is cancelled
    SshKeyStatus status;
    const char* detail;
};

const BadKeyCase kBadKeys[] = {
    {"rsa_pem_enc", "wrong phrase", SSHKEY_WRONG_PASSPHRASE, ""},
    {"dsa_pem_enc", "wrong phrase", SSHKEY_WRONG_PASSPHRASE, ""},
    {"rsa_pkcs8_enc", "wrong phrase", SSHKEY_WRONG_PASSPHRASE, ""},
    {"rsa_des", "wrong phrase", SSHKEY_WRONG_PASSPHRASE, ""},
    {"rsa_com_short", "wrong phrase", SSHKEY_WRONG_PASSPHRASE, ""},
    {"dsa_com_short", "wrong phrase", SSHKEY_WRONG_PASSPHRASE, ""},
    {"rsa_com_long", "a pass phrase of 24 bytes and less", SSHKEY_WRONG_PASSPHRASE, ""},
    {"rsa_pem_enc", NULL, SSHKEY_CANCELLED, ""},
    {"rsa_com_short", NULL, SSHKEY_CANCELLED, ""},
    {"rsa_com_cut", "short pass", SSHKEY_DAMAGED, ""},
    {"rsa_pem_cut", "secret phrase", SSHKEY_DAMAGED, ""},
    {"rsa_com_flipped", NULL, SSHKEY_DAMAGED, ""},
    {"rsa_com_large", NULL, SSHKEY_DAMAGED, ""},
    {"rsa_pem_foo", "secret phrase", SSHKEY_UNSUPPORTED_CIPHER, "FOO-128-CBC"},
    {"rsa_com_idea", "short pass", SSHKEY_UNSUPPORTED_CIPHER, "idea-cbc"},
    {"rsa_pub_armoured", NULL, SSHKEY_PUBLIC_KEY, ""},
    {"rsa_pub_oneline", NULL, SSHKEY_PUBLIC_KEY, ""},
    {"openssh_new", NULL, SSHKEY_UNKNOWN_FORMAT, "OPENSSH PRIVATE KEY"},
    {"garbage", NULL, SSHKEY_UNKNOWN_FORMAT, ""},
};

TEST_F(KeyFiles, FaultsAreNamedNeverFatal)
{
    for (const BadKeyCase& c : kBadKeys) {
        Prompter prompter = { c.answer, 0 };
        std::string data = FileText(c.file);
        ASSERT_FALSE(data.empty()) << c.file;
        SshPrivateKey key;
        EXPECT_EQ(SshReadPrivateKey(data.data(), data.size(), AnswerPassphrase, &prompter, &key),
                  c.status) << c.file;
        EXPECT_STREQ(key.detail, c.detail) << c.file;
        EXPECT_EQ(key.pem, nullptr) << c.file;
        EXPECT_LE(prompter.asked, 1) << c.file;
    }
}

TEST_F(KeyFiles, CutAtEveryLengthNeverCrashes)
{
    // Cut anywhere before its end line, the key is incomplete.
    std::string data = FileText("rsa_com_short");
    for (size_t n = 0; n < data.find("---- END"); n += 7) {
        Prompter prompter = { "short pass", 0 };
        SshPrivateKey key;
        EXPECT_NE(SshReadPrivateKey(data.data(), n, AnswerPassphrase, &prompter, &key), SSHKEY_OK);
        SshFreePrivateKey(&key);
    }
}

std::string Base64Lines(const std::string& bytes, size_t width)
{
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, 0);
    int n = Base64Encode(&text[0], (int)text.size(), (const unsigned char*)bytes.data(),
                         (int)bytes.size());
    std::string lines;
    for (int i = 0; i < n; i += (int)width)
        lines += text.substr(i, std::min((int)width, n - i)) + "\n";
    return lines;
}

std::string ArmouredBlob(const std::string& file)
{
    std::string text = FileText(file);
    unsigned char* blob = NULL;
    size_t length = 0;
    int isPrivate = 0;
    if (ArmouredTextToBlob(text.data(), text.size(), &blob, &length, &isPrivate) != ARMOUR_OK)
        return std::string();
    std::string bytes((const char*)blob, length);
    free(blob);
    return bytes;
}

std::string PemBody(const std::string& file)
{
    std::string text = FileText(file);
    size_t start = text.find('\n') + 1;
    size_t end = text.find("-----END");
    std::string body = text.substr(start, end - start);
    int n = Base64DecodeInPlace(&body[0], (int)body.size());
    return body.substr(0, n);
}

struct FramedKey {
    const char* file;
    std::string (*body)(const std::string& file);
    const char* begin;
    const char* end;
    size_t width;
};

const FramedKey kFramedKeys[] = {
    {"rsa_com", ArmouredBlob, "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n",
     "---- END SSH2 ENCRYPTED PRIVATE KEY ----\n", 70},
    {"dsa_com", ArmouredBlob, "---- BEGIN SSH2 ENCRYPTED PRIVATE KEY ----\n",
     "---- END SSH2 ENCRYPTED PRIVATE KEY ----\n", 70},
    {"rsa_pem", PemBody, "-----BEGIN RSA PRIVATE KEY-----\n", "-----END RSA PRIVATE KEY-----\n",
     64},
    {"dsa_pem", PemBody, "-----BEGIN DSA PRIVATE KEY-----\n", "-----END DSA PRIVATE KEY-----\n",
     64},
};

// Every byte of an unencrypted key changed in turn (lengths, bit counts,
// names and numbers alike): the reader refuses the key or, where the byte
// is not used, gives a key of the very same numbers; it never hands on a
// damaged one.
TEST_F(KeyFiles, EveryChangedByteIsRefusedOrHarmless)
{
    for (const FramedKey& k : kFramedKeys) {
        std::string original = k.body(k.file);
        ASSERT_FALSE(original.empty()) << k.file;
        std::string framed = k.begin + Base64Lines(original, k.width) + k.end;
        SshPrivateKey key;
        ASSERT_EQ(SshReadPrivateKey(framed.data(), framed.size(), NULL, NULL, &key), SSHKEY_OK)
            << k.file;
        std::string expected = KeyNumbersOfPem(key.pem, key.pemLength);
        ASSERT_FALSE(expected.empty()) << k.file;
        SshFreePrivateKey(&key);
        int refused = 0;
        for (size_t i = 0; i < original.size(); i++) {
            for (unsigned char flip : { 0x01, 0x80 }) {
                std::string changed = original;
                changed[i] ^= flip;
                framed = k.begin + Base64Lines(changed, k.width) + k.end;
                if (SshReadPrivateKey(framed.data(), framed.size(), NULL, NULL, &key) ==
                    SSHKEY_OK)
                    EXPECT_EQ(KeyNumbersOfPem(key.pem, key.pemLength), expected)
                        << k.file << " byte " << i;
                else
                    refused++;
                EXPECT_EQ(key.pem == nullptr, key.pemLength == 0);
                SshFreePrivateKey(&key);
            }
        }
        // The numbers make up most of a key.
        EXPECT_GT(refused, (int)original.size()) << k.file;
    }
}

TEST_F(KeyFiles, PublicKeysInBothFormsGiveOneBlob)
{
    std::string oneLine = FileText("rsa_pub_oneline");
    std::string armoured = FileText("rsa_pub_armoured");
    char type1[64], type2[64];
    unsigned char *blob1 = NULL, *blob2 = NULL;
    size_t length1 = 0, length2 = 0;
    ASSERT_TRUE(ParsePublicKeyText(oneLine.data(), oneLine.size(), type1, 64, &blob1, &length1));
    ASSERT_TRUE(ParsePublicKeyText(armoured.data(), armoured.size(), type2, 64, &blob2, &length2));
    EXPECT_STREQ(type1, "ssh-rsa");
    EXPECT_STREQ(type2, "ssh-rsa");
    ASSERT_EQ(length1, length2);
    EXPECT_EQ(memcmp(blob1, blob2, length1), 0);
    size_t textLength = 0;
    char* text = OneLinePublicKey(type1, blob1, length1, &textLength);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(KeyPart(std::string(text, textLength)), KeyPart(oneLine));
    free(text);
    free(blob1);
    free(blob2);
    std::string privateText = FileText("rsa_com");
    EXPECT_FALSE(ParsePublicKeyText(privateText.data(), privateText.size(), type1, 64, &blob1,
                                    &length1));
}

}  // namespace
