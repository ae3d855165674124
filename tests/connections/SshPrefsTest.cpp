/*
 * Pins down the SSH method tables, the default preference records and the conversion between slot
 * lists and comma-separated text. A preference list is a run of bytes, one per slot, closed by an
 * end mark when it is not full; SSH2 slots hold table indexes, while SSH1 slots hold method
 * numbers. The tests go from the tables to the records built on them, then to each direction of
 * conversion, and finish with a round trip of the defaults. Order and positions are compared
 * exactly, since a stored index changes its meaning when a table is reordered.
 */
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "connections/ssh/SshPrefs.h"
#include "terminal/AnsiBuffer.h"

namespace {

typedef std::vector<BYTE> Slots;
const BYTE E = SSH_METHOD_LIST_END;

// Walks the table up to the entry with a null name. A null table gives an empty list, so a missing
// table shows up as a failed comparison instead of a crash.
std::vector<std::string> TableNames(const SshMethodEntry* table)
{
    std::vector<std::string> names;
    for (int i = 0; table && table[i].name; i++)
        names.push_back(table[i].name);
    return names;
}

TEST(SshMethodTables, FixedNamesAndOrder)
{
    typedef std::vector<std::string> Names;
    EXPECT_EQ(TableNames(Ssh2MethodTable(SSH2_METHOD_AUTH)),
              (Names{"password", "keyboard-interactive", "publickey", "hostbased"}));
    EXPECT_EQ(TableNames(Ssh2MethodTable(SSH2_METHOD_KEX)),
              (Names{"diffie-hellman-group14-sha1", "diffie-hellman-group-exchange-sha1",
                     "diffie-hellman-group1-sha1"}));
    EXPECT_EQ(TableNames(Ssh2MethodTable(SSH2_METHOD_HOSTKEY)), (Names{"ssh-rsa", "ssh-dss"}));
    EXPECT_EQ(TableNames(Ssh2MethodTable(SSH2_METHOD_CIPHER)),
              (Names{"aes256-cbc", "rijndael-cbc@lysator.liu.se", "aes192-cbc", "aes128-cbc",
                     "blowfish-cbc", "3des-cbc", "arcfour", "cast128-cbc"}));
    EXPECT_EQ(TableNames(Ssh2MethodTable(SSH2_METHOD_MAC)),
              (Names{"hmac-sha1", "hmac-sha1-96", "hmac-md5", "hmac-md5-96", "hmac-ripemd160",
                     "hmac-ripemd160@openssh.com"}));
    EXPECT_EQ(TableNames(Ssh2MethodTable(SSH2_METHOD_COMP)), (Names{"none", "zlib"}));
    // Kinds run from 1 to 6 for SSH2, so 0 and 7 test both sides of the range.
    EXPECT_EQ(Ssh2MethodTable(0), nullptr);
    EXPECT_EQ(Ssh2MethodTable(7), nullptr);

    const SshMethodEntry* auth = Ssh2MethodTable(SSH2_METHOD_AUTH);
    EXPECT_EQ(auth[0].id, SSH2_AUTH_PASSWORD);
    EXPECT_EQ(auth[1].id, SSH2_AUTH_KEYBOARD_INTERACTIVE);
    EXPECT_EQ(auth[2].id, SSH2_AUTH_PUBLICKEY);
    EXPECT_EQ(auth[3].id, SSH2_AUTH_HOSTBASED);

    EXPECT_EQ(TableNames(Ssh1MethodTable(SSH1_METHOD_AUTH)), (Names{"password", "publickey"}));
    EXPECT_EQ(TableNames(Ssh1MethodTable(SSH1_METHOD_CIPHER)), (Names{"blowfish", "3des", "des"}));
    EXPECT_EQ(Ssh1MethodTable(3), nullptr);
}

TEST(SshMethodTables, NameLookupsAndCaseRules)
{
    // SSH2 names are matched without regard to case, but otherwise in full: a trailing space or an
    // added suffix makes the name unknown, and -1 comes back.
    EXPECT_EQ(Ssh2MethodIndexFromName(SSH2_METHOD_COMP, "ZLIB"), 1);
    EXPECT_EQ(Ssh2MethodIndexFromName(SSH2_METHOD_MAC, "HMAC-RIPEMD160@OpenSSH.com"), 5);
    EXPECT_EQ(Ssh2MethodIndexFromName(SSH2_METHOD_MAC, "hmac-sha1 "), -1);
    EXPECT_EQ(Ssh2MethodIndexFromName(SSH2_METHOD_COMP, "zlib@openssh.com"), -1);
    EXPECT_EQ(Ssh2MethodIndexFromName(SSH2_METHOD_COMP, ""), -1);
    EXPECT_EQ(Ssh2MethodIndexFromName(SSH2_METHOD_COMP, NULL), -1);
    EXPECT_EQ(Ssh2MethodIndexFromName(9, "zlib"), -1);

    // SSH1 lookups give the method's number, not its place in the table: blowfish stands first but
    // yields 6. They are also case-sensitive, unlike the SSH2 ones.
    EXPECT_EQ(Ssh1MethodNumberFromName(SSH1_METHOD_CIPHER, "blowfish"), 6);
    EXPECT_EQ(Ssh1MethodNumberFromName(SSH1_METHOD_CIPHER, "Blowfish"), -1);
    EXPECT_EQ(Ssh1MethodNumberFromName(SSH1_METHOD_AUTH, "publickey"), 2);
    EXPECT_EQ(Ssh1MethodNumberFromName(SSH1_METHOD_AUTH, NULL), -1);
    EXPECT_EQ(Ssh1MethodNumberFromName(0, "des"), -1);

    // Index 7 is the last of the eight ciphers, so 8 and -1 are the nearest values outside the
    // table.
    EXPECT_STREQ(Ssh2MethodName(SSH2_METHOD_CIPHER, 7), "cast128-cbc");
    EXPECT_EQ(Ssh2MethodName(SSH2_METHOD_CIPHER, 8), nullptr);
    EXPECT_EQ(Ssh2MethodName(SSH2_METHOD_CIPHER, -1), nullptr);
    EXPECT_EQ(Ssh2MethodName(0, 0), nullptr);
    EXPECT_STREQ(Ssh1MethodName(SSH1_METHOD_CIPHER, 3), "3des");
    // Number 1 lies between no two listed methods: the SSH1 authentication table knows 2 and 3
    // only, so 1 has no name although the table has two entries.
    EXPECT_EQ(Ssh1MethodName(SSH1_METHOD_AUTH, 1), nullptr);
    EXPECT_EQ(Ssh1MethodName(SSH1_METHOD_AUTH, 0), nullptr);
}

TEST(SshPrefs, DefaultRecordsOverwriteEveryByte)
{
    Ssh1Prefs p1;
    // The fill value occurs nowhere in the expected bytes, so any byte the defaults leave
    // unwritten makes the comparison fail.
    memset(&p1, 0xAA, sizeof p1);
    DefaultSsh1Prefs(&p1);
    // The first two bytes are the authentication numbers for password and publickey, and the next
    // three are blowfish, 3des and des.
    const BYTE want1[6] = {3, 2, 6, 3, 2, 0};
    EXPECT_EQ(memcmp(&p1, want1, sizeof want1), 0);

    Ssh2Prefs p2;
    memset(&p2, 0xAA, sizeof p2);
    DefaultSsh2Prefs(&p2);
    // The six lists lie back to back. Authentication, cipher and MAC have one slot more than their
    // tables have methods and so close with E; the other three are filled exactly and have no end
    // mark.
    const BYTE want2[28] = {0, 1, 2, 3, E,  0, 1, 2,  0, 1,
                            0, 1, 2, 3, 4, 5, 6, 7, E,  0, 1, 2, 3, 4, 5, E,  0, 1};
    EXPECT_EQ(memcmp(&p2, want2, sizeof want2), 0);
}

TEST(SshPrefs, DefaultOrderFollowsSlotCount)
{
    BYTE slots[4];
    // Four slots take the first four of eight ciphers, with no end mark because the list is full.
    Ssh2DefaultMethodOrder(SSH2_METHOD_CIPHER, slots, 4);
    EXPECT_EQ(Slots(slots, slots + 4), (Slots{0, 1, 2, 3}));
    Ssh2DefaultMethodOrder(SSH2_METHOD_COMP, slots, 4);
    // Two methods in four slots leave two, and both are set to E. An unknown kind, as with 42
    // below, leaves nothing but end marks.
    EXPECT_EQ(Slots(slots, slots + 4), (Slots{0, 1, E, E}));
    Ssh2DefaultMethodOrder(42, slots, 4);
    EXPECT_EQ(Slots(slots, slots + 4), (Slots{E, E, E, E}));
    Ssh1DefaultMethodOrder(SSH1_METHOD_CIPHER, slots, 2);
    EXPECT_EQ(Slots(slots, slots + 2), (Slots{6, 3}));
    Ssh1DefaultMethodOrder(SSH1_METHOD_AUTH, slots, 4);
    EXPECT_EQ(Slots(slots, slots + 4), (Slots{3, 2, E, E}));
}

TEST(SshPrefs, ListPlacesMatchTheRecords)
{
    // Each pair is offset and slot count, and each offset is the sum of the counts before it: 5,
    // 5+3=8, 8+2=10, 10+9=19, 19+7=26. The last list ends at 26+2=28, the length compared in the
    // defaults test.
    const int want2[][2] = {{0, 5}, {5, 3}, {8, 2}, {10, 9}, {19, 7}, {26, 2}};
    int first, slots;
    for (int kind = 1; kind <= 6; kind++) {
        ASSERT_TRUE(Ssh2PrefsListPlace(kind, &first, &slots)) << kind;
        EXPECT_EQ(first, want2[kind - 1][0]) << kind;
        EXPECT_EQ(slots, want2[kind - 1][1]) << kind;
    }
    EXPECT_FALSE(Ssh2PrefsListPlace(0, &first, &slots));
    EXPECT_FALSE(Ssh2PrefsListPlace(7, &first, &slots));
    ASSERT_TRUE(Ssh1PrefsListPlace(SSH1_METHOD_CIPHER, &first, &slots));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(slots, 3);
    EXPECT_FALSE(Ssh1PrefsListPlace(3, &first, &slots));
}

struct ToTextCase
{
    bool ssh1;
    int kind;
    Slots slots;
    const char* text;
};

TEST(SshMethodLists, ToText)
{
    // An end mark stops the text even in the first slot. A value with no name still takes its
    // place between commas: {0, 42, 2, E, 3} gives "hmac-sha1,,hmac-md5", and the 3 after E is not
    // read. An unknown kind has no names at all, so two slots leave just one comma.
    const ToTextCase cases[] = {
        {false, SSH2_METHOD_CIPHER, {0, 1, 2, 3, 4, 5, 6, 7, E},
         "aes256-cbc,rijndael-cbc@lysator.liu.se,aes192-cbc,aes128-cbc,blowfish-cbc,"
         "3des-cbc,arcfour,cast128-cbc"},
        {false, SSH2_METHOD_COMP, {1, 0}, "zlib,none"},
        {false, SSH2_METHOD_MAC, {E, 0, 1}, ""},
        {false, SSH2_METHOD_MAC, {0, 42, 2, E, 3}, "hmac-sha1,,hmac-md5"},
        {false, SSH2_METHOD_AUTH, {3, 3}, "hostbased,hostbased"},
        {false, 0, {0, 1}, ","},
        {true, SSH1_METHOD_AUTH, {3, 2}, "password,publickey"},
        {true, SSH1_METHOD_CIPHER, {6, 3, 2}, "blowfish,3des,des"},
        {true, SSH1_METHOD_AUTH, {0, 3}, ",password"},
        {true, SSH1_METHOD_CIPHER, {E, 6, 3}, ""},
    };
    for (const ToTextCase& c : cases) {
        CAnsiBuffer text = {};
        // The buffer starts with old text to show that the conversion replaces it, also when the
        // result is empty.
        text.Assign("stale");
        BOOL ok = c.ssh1 ? Ssh1MethodListToText(&text, c.kind, c.slots.data(), (int)c.slots.size())
                         : Ssh2MethodListToText(&text, c.kind, c.slots.data(), (int)c.slots.size());
        EXPECT_TRUE(ok) << c.text;
        // An empty result may be a null pointer or an empty string; both are accepted.
        EXPECT_STREQ(text.text ? text.text : "", c.text);
    }
}

struct FromTextCase
{
    bool ssh1;
    int kind;
    const char* text;
    Slots slots;
};

TEST(SshMethodLists, FromTextDropsUnknownAndEmptyWithoutGaps)
{
    // Known names move up to fill the gaps left by unknown or empty ones, and the remaining slots
    // become E. Spaces are not trimmed, so " hmac-md5" after a comma is dropped. Repeated names
    // are kept and use up slots: the four key-exchange names yield {2, 0, 2}, with no slot left
    // for the fourth.
    const FromTextCase cases[] = {
        {false, SSH2_METHOD_COMP, "zlib,none", {1, 0}},
        {false, SSH2_METHOD_COMP, "ZLIB", {1, E}},
        {false, SSH2_METHOD_COMP, "", {E, E}},
        {false, SSH2_METHOD_COMP, NULL, {E, E}},
        {false, SSH2_METHOD_MAC, "hmac-sha1, hmac-md5", {0, E, E, E, E, E, E}},
        {false, SSH2_METHOD_MAC, ",,hmac-md5,,bogus,Hmac-Sha1,", {2, 0, E, E, E, E, E}},
        {false, SSH2_METHOD_KEX,
         "diffie-hellman-group1-sha1,diffie-hellman-group14-sha1,diffie-hellman-group1-sha1,"
         "diffie-hellman-group-exchange-sha1", {2, 0, 2}},
        {false, SSH2_METHOD_AUTH, "publickey,password", {2, 0, E, E, E}},
        {false, 0, "password", {E}},
        {true, SSH1_METHOD_CIPHER, "3des,3des", {3, 3, E}},
        {true, SSH1_METHOD_CIPHER, "3DES,des", {2, E, E}},
        {true, SSH1_METHOD_AUTH, "publickey,,password", {2, 3}},
        {true, SSH1_METHOD_AUTH, "rhosts", {E, E}},
    };
    for (const FromTextCase& c : cases) {
        // The parser takes a non-const char pointer, so it gets a writable copy with its
        // terminator instead of the literal.
        std::vector<char> text;
        if (c.text)
            text.assign(c.text, c.text + strlen(c.text) + 1);
        // The filler equals no expected value, so a slot the parser leaves untouched is noticed.
        Slots slots(c.slots.size(), 0x11);
        char* arg = c.text ? text.data() : NULL;
        if (c.ssh1)
            Ssh1MethodListFromText(slots.data(), (int)slots.size(), c.kind, arg);
        else
            Ssh2MethodListFromText(slots.data(), (int)slots.size(), c.kind, arg);
        EXPECT_EQ(slots, c.slots) << (c.text ? c.text : "NULL");
    }
}

TEST(SshMethodLists, DefaultListsSurviveTheirTextForm)
{
    Ssh2Prefs prefs;
    DefaultSsh2Prefs(&prefs);
    for (int kind = 1; kind <= 6; kind++) {
        int first, n;
        ASSERT_TRUE(Ssh2PrefsListPlace(kind, &first, &n));
        const BYTE* slots = (const BYTE*)&prefs + first;
        CAnsiBuffer text = {};
        ASSERT_TRUE(Ssh2MethodListToText(&text, kind, slots, n));
        // The slot count is the same both ways, so the end marks must come back too, not just the
        // methods.
        Slots back(n);
        Ssh2MethodListFromText(back.data(), n, kind, text.text);
        EXPECT_EQ(back, Slots(slots, slots + n)) << kind;
    }
}

}  // namespace
