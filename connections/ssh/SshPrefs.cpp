/*
 * Converts SSH preference lists between the bytes of the stored records, comma-separated method
 * names and a built-in default order. Fixed tables name the methods of each kind, and place tables
 * tell where the list of that kind lies in its record. An SSH2 slot holds a table index, an SSH1
 * slot a protocol number, so the shared helpers take the lookup as a function pointer. Slots left
 * over hold SSH_METHOD_LIST_END.
 */
#include "platform/win32.h"
#include <cstring>
#include "connections/ssh/SshPrefs.h"
#include "terminal/AnsiBuffer.h"

// The SSH2 tables are fixed here rather than asked of the library, so
// that stored index bytes keep their meaning whatever libssh2 is installed.
// Cipher 1 and MAC 5 carry the private names libssh2 offers them under.
static const SshMethodEntry kSsh2Auth[] = {
    {"password", SSH2_AUTH_PASSWORD},
    {"keyboard-interactive", SSH2_AUTH_KEYBOARD_INTERACTIVE},
    {"publickey", SSH2_AUTH_PUBLICKEY},
    {"hostbased", SSH2_AUTH_HOSTBASED},
    {NULL, 0},
};
// Three names fill all three kex slots, so a full list carries no end mark and a reader must also
// stop at the slot count. The host key and compression lists are filled to the brim in the same
// way.
static const SshMethodEntry kSsh2Kex[] = {
    {"diffie-hellman-group14-sha1", 0},
    {"diffie-hellman-group-exchange-sha1", 0},
    {"diffie-hellman-group1-sha1", 0},
    {NULL, 0},
};
static const SshMethodEntry kSsh2HostKey[] = {
    {"ssh-rsa", 0},
    {"ssh-dss", 0},
    {NULL, 0},
};
// A stored byte is a position in this table, so inserting or moving a row changes what saved
// sessions select. The eight names leave the ninth slot of Ssh2Prefs::cipher for an end mark.
static const SshMethodEntry kSsh2Cipher[] = {
    {"aes256-cbc", 0},
    {"rijndael-cbc@lysator.liu.se", 0},
    {"aes192-cbc", 0},
    {"aes128-cbc", 0},
    {"blowfish-cbc", 0},
    {"3des-cbc", 0},
    {"arcfour", 0},
    {"cast128-cbc", 0},
    {NULL, 0},
};
static const SshMethodEntry kSsh2Mac[] = {
    {"hmac-sha1", 0},
    {"hmac-sha1-96", 0},
    {"hmac-md5", 0},
    {"hmac-md5-96", 0},
    {"hmac-ripemd160", 0},
    {"hmac-ripemd160@openssh.com", 0},
    {NULL, 0},
};
static const SshMethodEntry kSsh2Comp[] = {
    {"none", 0},
    {"zlib", 0},
    {NULL, 0},
};

// Protocol 1.5 numbers; the table order is also the default order.
static const SshMethodEntry kSsh1Auth[] = {
    {"password", 3},
    {"publickey", 2},
    {NULL, 0},
};
static const SshMethodEntry kSsh1Cipher[] = {
    {"blowfish", 6},
    {"3des", 3},
    {"des", 2},
    {NULL, 0},
};

// Byte offset and length of one list. A slot is one byte, so sizeof the array is also its slot
// count.
struct PrefsListPlace
{
    size_t first;
    size_t slots;
};

// Indexed by kind - 1; the record's lists lie in kind order.
static const PrefsListPlace kSsh2Places[] = {
    {offsetof(Ssh2Prefs, auth), sizeof(Ssh2Prefs::auth)},
    {offsetof(Ssh2Prefs, kex), sizeof(Ssh2Prefs::kex)},
    {offsetof(Ssh2Prefs, hostKey), sizeof(Ssh2Prefs::hostKey)},
    {offsetof(Ssh2Prefs, cipher), sizeof(Ssh2Prefs::cipher)},
    {offsetof(Ssh2Prefs, mac), sizeof(Ssh2Prefs::mac)},
    {offsetof(Ssh2Prefs, comp), sizeof(Ssh2Prefs::comp)},
};
static const PrefsListPlace kSsh1Places[] = {
    {offsetof(Ssh1Prefs, auth), sizeof(Ssh1Prefs::auth)},
    {offsetof(Ssh1Prefs, cipher), sizeof(Ssh1Prefs::cipher)},
};

// Taken from the place tables, so a kind added there is accepted by FindListPlace and filled by
// DefaultPrefs as well.
static const int kSsh2Kinds = sizeof kSsh2Places / sizeof kSsh2Places[0];
static const int kSsh1Kinds = sizeof kSsh1Places / sizeof kSsh1Places[0];

// Kinds start at 1; any other value outside the table returns FALSE and leaves the outputs unset.
// SSH2 kind 4 reads entry 3 and gives first 10 and slots 9.
static BOOL FindListPlace(const PrefsListPlace* places, int count, int kind,
                          int* first, int* slots)
{
    if (kind < 1 || kind > count)
        return FALSE;
    *first = (int)places[kind - 1].first;
    *slots = (int)places[kind - 1].slots;
    return TRUE;
}

BOOL Ssh2PrefsListPlace(int kind, int* first, int* slots)
{
    return FindListPlace(kSsh2Places, kSsh2Kinds, kind, first, slots);
}

BOOL Ssh1PrefsListPlace(int kind, int* first, int* slots)
{
    return FindListPlace(kSsh1Places, kSsh1Kinds, kind, first, slots);
}

const SshMethodEntry* Ssh2MethodTable(int kind)
{
    switch (kind) {
    case SSH2_METHOD_AUTH: return kSsh2Auth;
    case SSH2_METHOD_KEX: return kSsh2Kex;
    case SSH2_METHOD_HOSTKEY: return kSsh2HostKey;
    case SSH2_METHOD_CIPHER: return kSsh2Cipher;
    case SSH2_METHOD_MAC: return kSsh2Mac;
    case SSH2_METHOD_COMP: return kSsh2Comp;
    }
    return NULL;
}

const SshMethodEntry* Ssh1MethodTable(int kind)
{
    switch (kind) {
    case SSH1_METHOD_AUTH: return kSsh1Auth;
    case SSH1_METHOD_CIPHER: return kSsh1Cipher;
    }
    return NULL;
}

// Method names are ASCII; the locale must not decide what matches.
static BOOL EqualIgnoringAsciiCase(const char* a, const char* b)
{
    for (;; a++, b++) {
        char ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a + 32) : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b + 32) : *b;
        if (ca != cb)
            return FALSE;
        // The characters are equal here, so a zero means both names end together. A name that is
        // only a prefix of the other has already failed above.
        if (!ca)
            return TRUE;
    }
}

// Writes table positions in table order: the MAC kind with 7 slots gets 0 to 5 and then 255.
void Ssh2DefaultMethodOrder(int kind, BYTE* slots, int n)
{
    // Filling the whole list first leaves an unknown kind with an empty list and a short table
    // with end marks behind its entries.
    memset(slots, SSH_METHOD_LIST_END, n);
    const SshMethodEntry* table = Ssh2MethodTable(kind);
    for (int i = 0; table && table[i].name && i < n; i++)
        slots[i] = (BYTE)i;
}

// Stores the protocol numbers instead of positions: the cipher kind with 3 slots gets 6, 3, 2.
void Ssh1DefaultMethodOrder(int kind, BYTE* slots, int n)
{
    memset(slots, SSH_METHOD_LIST_END, n);
    const SshMethodEntry* table = Ssh1MethodTable(kind);
    for (int i = 0; table && table[i].name && i < n; i++)
        slots[i] = (BYTE)table[i].id;
}

// Gives -1 for an unknown kind, a null name or a name that is not in the table.
int Ssh2MethodIndexFromName(int kind, const char* name)
{
    const SshMethodEntry* table = Ssh2MethodTable(kind);
    for (int i = 0; table && name && table[i].name; i++) {
        if (EqualIgnoringAsciiCase(table[i].name, name))
            return i;
    }
    return -1;
}

// Unlike the SSH2 lookup, this one matches the exact spelling, case included.
int Ssh1MethodNumberFromName(int kind, const char* name)
{
    const SshMethodEntry* table = Ssh1MethodTable(kind);
    for (int i = 0; table && name && table[i].name; i++) {
        if (strcmp(table[i].name, name) == 0)
            return table[i].id;
    }
    return -1;
}

const char* Ssh2MethodName(int kind, int index)
{
    const SshMethodEntry* table = Ssh2MethodTable(kind);
    if (!table || index < 0)
        return NULL;
    // Walks to the index instead of using it directly, so a stored byte beyond the table yields
    // NULL rather than a read past its end.
    for (int i = 0; table[i].name; i++) {
        if (i == index)
            return table[i].name;
    }
    return NULL;
}

const char* Ssh1MethodName(int kind, int number)
{
    const SshMethodEntry* table = Ssh1MethodTable(kind);
    for (int i = 0; table && table[i].name; i++) {
        if (table[i].id == number)
            return table[i].name;
    }
    return NULL;
}

typedef const char* (*MethodNameOf)(int kind, int value);
typedef int (*MethodValueOf)(int kind, const char* name);

static int TextLength(const CAnsiBuffer* text)
{
    return text->text ? (int)strlen(text->text) : 0;
}

// A slot without a name leaves an empty item, so positions stay visible.
static BOOL ListToText(CAnsiBuffer* text, int kind, const BYTE* slots, int n,
                       MethodNameOf nameOf)
{
    text->Replace(NULL);
    // Counts the length the text should reach, because the appends are not checked one by one; a
    // lost append shows as a difference at the end.
    int expected = 0;
    for (int i = 0; i < n && slots[i] != SSH_METHOD_LIST_END; i++) {
        if (i > 0) {
            text->Append(",", 1);
            expected++;
        }
        // With authentication slots 0, 200, 1 the text becomes "password,,keyboard-interactive".
        const char* name = nameOf(kind, slots[i]);
        if (name) {
            int len = (int)strlen(name);
            text->Append(name, len);
            expected += len;
        }
    }
    return TextLength(text) == expected;
}

// Unknown names and empty items are dropped and later values close up: compression text
// "zlib,foo,none" gives 1, 0. Duplicates are kept, items beyond n slots are ignored, and a null
// text gives an empty list.
static void ListFromText(BYTE* slots, int n, int kind, char* text,
                         MethodValueOf valueOf)
{
    memset(slots, SSH_METHOD_LIST_END, n);
    int used = 0;
    for (char* item = text; item && used < n;) {
        char* comma = strchr(item, ',');
        // Ends the item in place so that valueOf sees a terminated string; the text must therefore
        // be writable.
        if (comma)
            *comma = 0;
        int value = *item ? valueOf(kind, item) : -1;
        if (value >= 0)
            slots[used++] = (BYTE)value;
        item = comma ? comma + 1 : NULL;
    }
}

BOOL Ssh2MethodListToText(CAnsiBuffer* text, int kind, const BYTE* slots, int n)
{
    return ListToText(text, kind, slots, n, Ssh2MethodName);
}

void Ssh2MethodListFromText(BYTE* slots, int n, int kind, char* text)
{
    ListFromText(slots, n, kind, text, Ssh2MethodIndexFromName);
}

BOOL Ssh1MethodListToText(CAnsiBuffer* text, int kind, const BYTE* slots, int n)
{
    return ListToText(text, kind, slots, n, Ssh1MethodName);
}

void Ssh1MethodListFromText(BYTE* slots, int n, int kind, char* text)
{
    ListFromText(slots, n, kind, text, Ssh1MethodNumberFromName);
}

typedef BOOL (*ListPlaceOf)(int kind, int* first, int* slots);
typedef void (*DefaultOrderOf)(int kind, BYTE* slots, int n);

// Both function pointers must belong to the protocol of the record, since placeOf supplies the
// offsets that orderOf writes to. The initial zeroing also sets fields outside the lists, such as
// compressionLevel.
static void DefaultPrefs(BYTE* record, size_t size, int kinds,
                         ListPlaceOf placeOf, DefaultOrderOf orderOf)
{
    memset(record, 0, size);
    int first, slots;
    for (int kind = 1; kind <= kinds; kind++) {
        if (placeOf(kind, &first, &slots))
            orderOf(kind, record + first, slots);
    }
}

// The six bytes come out as 3, 2, 6, 3, 2, 0.
void DefaultSsh1Prefs(Ssh1Prefs* prefs)
{
    DefaultPrefs((BYTE*)prefs, sizeof *prefs, kSsh1Kinds, Ssh1PrefsListPlace,
                 Ssh1DefaultMethodOrder);
}

void DefaultSsh2Prefs(Ssh2Prefs* prefs)
{
    DefaultPrefs((BYTE*)prefs, sizeof *prefs, kSsh2Kinds, Ssh2PrefsListPlace,
                 Ssh2DefaultMethodOrder);
}
