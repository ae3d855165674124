// The protocol 1 key file read from memory: files of the packaged tools,
// every cut and every changed byte of them.
#include <cstring>
#include <string>
#include "gtest_wrap.h"
#include "SshHostTools.h"
#include "connections/ssh/Ssh1Crypto.h"
#include "connections/ssh/Ssh1KeyFile.h"

namespace {

class Ssh1KeyFileTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = MakeHostTempDir("vexaro-ssh1-keyfile");
        std::string output;
        s_made = RunHostCommand(SSH_PEERS_DIR "/make_ssh1_keys.sh " + s_dir + " 2>&1",
                                &output) == 0;
        if (!s_made)
            printf("make_ssh1_keys.sh: %s\n", output.c_str());
    }
    static void TearDownTestSuite() { RemoveHostTree(s_dir); }

    static std::string File(const char* name)
    {
        std::string data;
        ReadHostFile(s_dir + "/" + name, &data);
        return data;
    }

    static std::string s_dir;
    static bool s_made;
};

std::string Ssh1KeyFileTest::s_dir;
bool Ssh1KeyFileTest::s_made;

// What the session does with a file: the header, the decryption, the
// private part.
Ssh1KeyStatus Read(std::string data, const char* passphrase, rsa_st** key)
{
    *key = nullptr;
    Ssh1KeyFile file = {};
    unsigned char* bytes = (unsigned char*)&data[0];
    if (!ReadSsh1KeyFileHeader(bytes, data.size(), &file))
        return SSH1KEY_REFUSED;
    if (file.cipher == SSH1_CIPHER_3DES &&
        !DecryptSsh1PrivateKey(bytes + file.privateOffset, data.size() - file.privateOffset,
                               passphrase))
        return SSH1KEY_REFUSED;
    return ReadSsh1PrivatePart(bytes + file.privateOffset, data.size() - file.privateOffset,
                               &file, key);
}

TEST_F(Ssh1KeyFileTest, FilesOfThePackagedTools)
{
    ASSERT_TRUE(s_made);
    const struct {
        const char* name;
        const char* passphrase;
        Ssh1KeyStatus status;
    } cases[] = {
        { "plain", "", SSH1KEY_OK },
        { "locked", "pass phrase 1", SSH1KEY_OK },
        { "locked", "pass phrase 2", SSH1KEY_CHECK_BYTES },
        { "locked", "", SSH1KEY_REFUSED },
        { "putty", "", SSH1KEY_OK },
        { "putty_locked", "putty pass", SSH1KEY_OK },
        { "nopad", "", SSH1KEY_OK },
        { "plain.pub", "", SSH1KEY_REFUSED },
    };
    for (const auto& c : cases) {
        rsa_st* key = nullptr;
        EXPECT_EQ(Read(File(c.name), c.passphrase, &key), c.status)
            << c.name << " " << c.passphrase;
        if (c.status == SSH1KEY_OK) {
            EXPECT_EQ(Ssh1RsaBits(key), 1024) << c.name;
            // The key works: what it seals it opens.
            unsigned char sealed[128], plain[128];
            ASSERT_EQ(Ssh1RsaPublicEncrypt((const unsigned char*)"0123456789", 10, sealed, key),
                      128);
            EXPECT_EQ(Ssh1RsaPrivateDecrypt(sealed, 128, plain, key), 10) << c.name;
        }
        Ssh1RsaFree(key);
    }
}

// A cut file is refused at every length, never read past its end (the
// copy ends exactly at the cut, so a read past it is an overrun).
TEST_F(Ssh1KeyFileTest, EveryCutIsRefused)
{
    ASSERT_TRUE(s_made);
    for (const char* name : { "plain", "locked", "nopad" }) {
        std::string data = File(name);
        std::string nopad = File("nopad");
        for (size_t n = 0; n < data.size(); n++) {
            rsa_st* key = nullptr;
            std::string cut = data.substr(0, n);
            cut.shrink_to_fit();
            Ssh1KeyStatus status = Read(cut, "pass phrase 1", &key);
            // The padding of plain may go: what remains is nopad.
            bool whole = strcmp(name, "plain") == 0 && n >= nopad.size();
            if (!whole)
                EXPECT_NE(status, SSH1KEY_OK) << name << " cut at " << n;
            Ssh1RsaFree(key);
        }
    }
}

// A changed byte is refused or harmless: a key read from it is a key.
TEST_F(Ssh1KeyFileTest, EveryChangedByteIsRefusedOrHarmless)
{
    ASSERT_TRUE(s_made);
    for (const char* name : { "plain", "locked" }) {
        std::string data = File(name);
        int refused = 0;
        for (size_t i = 0; i < data.size(); i++) {
            for (unsigned char bit : { 0x01, 0x80 }) {
                std::string changed = data;
                changed[i] ^= bit;
                rsa_st* key = nullptr;
                if (Read(changed, "pass phrase 1", &key) == SSH1KEY_OK)
                    EXPECT_GT(Ssh1RsaBits(key), 0);
                else
                    refused++;
                Ssh1RsaFree(key);
            }
        }
        EXPECT_GT(refused, 0) << name;
    }
}

}  // namespace
