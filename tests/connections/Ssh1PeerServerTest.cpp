// Our protocol 1 server, proved on its own before the program's tests rest
// on it: its ciphers, CRC and RSA against published answers and OpenSSL,
// and Debian's ssh1 client logging in to it.
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "SshHostTools.h"
#include "SshPeerServers.h"
#include "Ssh1PeerFixture.h"
#include "connections/ssh/Ssh1Crypto.h"
#include "hex_text.h"
#include "ui_test.h"

namespace {

const std::string kPeers = SSH_PEERS_DIR;

// The string value of a member of a one-line JSON object.
std::string JsonText(const std::string& json, const std::string& key)
{
    std::string mark = "\"" + key + "\": \"";
    size_t at = json.find(mark);
    if (at == std::string::npos)
        return "";
    at += mark.size();
    return json.substr(at, json.find('"', at) - at);
}

std::string DecimalToBytes(const std::string& decimal)
{
    // Long division by 256 on the decimal digits.
    std::string digits = decimal, bytes;
    while (!digits.empty() && digits != "0") {
        std::string quotient;
        int rest = 0;
        for (char c : digits) {
            rest = rest * 10 + (c - '0');
            if (!quotient.empty() || rest / 256)
                quotient += (char)('0' + rest / 256);
            rest %= 256;
        }
        bytes.insert(bytes.begin(), (char)rest);
        digits = quotient.empty() ? "0" : quotient;
    }
    return bytes;
}

TEST(Ssh1PeerServer, KnownAnswersOfItsOwnCode)
{
    std::string out;
    ASSERT_EQ(RunHostCommand("/usr/bin/python3 -W ignore " + kPeers + "/ssh1_server.py selftest",
                             &out),
              0)
        << out;
    const struct {
        const char* key;
        const char* value;
    } cases[] = {
        // FIPS 81, SP 800-67, Blowfish's ECB and CBC vectors, the protocol
        // 1 Blowfish form and its CRC.
        { "des_cbc", "3fa40e8a984d48150b2e73f88dc5856a70a30640cc76dd8b" },
        { "tdea_block", "a826fd8ce53b855f" },
        { "tdea_equal_keys", "3fa40e8a984d48150b2e73f88dc5856a70a30640cc76dd8b" },
        { "blowfish_ecb_zero", "4ef997456198dd78" },
        { "blowfish_cbc", "6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc" },
        { "ssh1_blowfish", "0c2db65ba929d54d0ba5dfee1fabbfa9" },
        { "crc_abc", "ca6598d0" },
        { "crc_empty", "00000000" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(JsonText(out, c.key), c.value) << c.key;
    // The second block, worked out from single DES, is what the three
    // chains give.
    EXPECT_EQ(JsonText(out, "tdea_two_blocks"), JsonText(out, "tdea_two_blocks_from_des"));
    EXPECT_NE(out.find("\"rsa_round_trip\": true"), std::string::npos);
    EXPECT_NE(out.find("\"crc_fast_equals_table\": true"), std::string::npos);

    // Its PKCS#1 sealing opens with OpenSSL's, with the numbers in the key
    // file's order: n, e, d, iqmp, q, p.
    const char* names[6] = { "n", "e", "d", "iqmp", "q", "p" };
    std::string numbers[6];
    const unsigned char* bytes[6];
    int lengths[6];
    for (int i = 0; i < 6; i++) {
        numbers[i] = DecimalToBytes(JsonText(out, names[i]));
        bytes[i] = (const unsigned char*)numbers[i].data();
        lengths[i] = (int)numbers[i].size();
    }
    rsa_st* key = Ssh1RsaFromPrivate(bytes, lengths);
    ASSERT_TRUE(key);
    std::string sealed = DecimalToBytes(JsonText(out, "rsa_sealed"));
    sealed.insert(0, 128 - sealed.size(), '\0');
    unsigned char plain[128];
    int n = Ssh1RsaPrivateDecrypt((const unsigned char*)sealed.data(), 128, plain, key);
    EXPECT_EQ(std::string((const char*)plain, n > 0 ? n : 0), "0123456789abcdef0123456789abcdef");
    Ssh1RsaFree(key);
}

struct ClientLogin {
    const char* name;
    const char* cipher;
    const char* key;            // key file of make_ssh1_keys.sh, or "" for the password
    const char* passphrase;     // what the askpass helper answers
    const char* extra;          // further ssh1 options
    const char* command;        // "" for a pty shell fed from a script
    const char* output;
};

const ClientLogin kClientLogins[] = {
    { "3des_password_command", "3des", "", "Ssh1-Secret-77", "", "echo hello", "hello" },
    { "des_password_shell", "des", "", "Ssh1-Secret-77", "-tt", "", "hi there" },
    { "3des_key_command", "3des", "plain", "", "", "echo keyed", "keyed" },
    { "3des_locked_key_shell_c6", "3des", "locked", "pass phrase 1",
      "-tt -C -o CompressionLevel=6", "", "hi there" },
    { "des_putty_key_c9", "des", "putty", "", "-C -o CompressionLevel=9", "echo putty",
      "putty" },
    { "3des_putty_locked", "3des", "putty_locked", "putty pass", "", "echo locked", "locked" },
};

class Ssh1ClientLogins : public testing::TestWithParam<ClientLogin>
{
protected:
    void TearDown() override { StopSshPeer(&m_server); }
    SshPeerServer m_server;
};

TEST_P(Ssh1ClientLogins, DebiansSsh1LogsIn)
{
    const ClientLogin& c = GetParam();
    std::string keys = Ssh1KeyFiles();
    ASSERT_FALSE(keys.empty());
    std::string error;
    ASSERT_TRUE(StartSsh1Peer(&m_server,
                              "{\"passwords\": {\"pilot\": \"Ssh1-Secret-77\"}, \"ciphers\": 12, "
                              "\"pub_keys\": \"" + keys + "/all.pub\"}",
                              &error))
        << error;
    std::string dir = m_server.dir;
    ASSERT_TRUE(WriteHostFile(dir + "/askpass", std::string("#!/bin/sh\necho '") + c.passphrase +
                                                    "'\n", 0755));
    std::string command =
        "cd " + dir + " && cp host_key.pub known && printf 'echo hi there\\nexit\\n' | "
        "OPENSSL_CONF=" + keys + "/openssl.cnf SSH_ASKPASS=" + dir + "/askpass DISPLAY=:0 "
        "timeout 30 setsid -w ssh1 -1 -F /dev/null -p " + std::to_string(m_server.port) +
        " -o UserKnownHostsFile=" + dir + "/known -o GlobalKnownHostsFile=/dev/null"
        " -o StrictHostKeyChecking=yes -o BatchMode=no -c " + c.cipher + " " +
        (c.key[0] ? "-o PasswordAuthentication=no -i " + keys + "/" + c.key
                  : std::string("-o RSAAuthentication=no")) +
        " " + c.extra + " -l pilot 127.0.0.1 " + (c.command[0] ? ShellQuote(c.command) : "") +
        " 2>&1";
    std::string output;
    int status = RunHostCommand(command, &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find(c.output), std::string::npos) << output;
    // The server notes the confirmation after the client has gone.
    PumpUntil([&] {
        return PeerRecord(m_server).find("\"exit_confirmation\"") != std::string::npos;
    }, 5000);
    std::string record = PeerRecord(m_server);
    EXPECT_NE(record.find("\"exit_confirmation\""), std::string::npos) << record;
    EXPECT_EQ(record.find("\"error\""), std::string::npos) << record;
    if (strstr(c.extra, "-C")) {
        EXPECT_NE(record.find("\"ok\": true, \"event\": \"compression\""), std::string::npos)
            << record;
    }
}

INSTANTIATE_TEST_SUITE_P(Logins, Ssh1ClientLogins, testing::ValuesIn(kClientLogins),
                         [](const testing::TestParamInfo<ClientLogin>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
