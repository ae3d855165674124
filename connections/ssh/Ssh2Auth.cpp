/*
 * Logs the user in on an SSH 2 session by trying the configured methods in order until one is
 * accepted. Authenticate gets the server's method list and passes control to the password,
 * keyboard-interactive, public-key or host-based routine, which make their library requests
 * through Call. Both key methods run through AuthWithKeyFiles into TryKeyFile, which reads one key
 * pair and offers it. The callbacks get the session back from their context pointer;
 * NewPasswordHook and PassphraseCallback name the login or key file from m_strLogin and
 * m_strKeyName, which AuthPassword and TryKeyFile must have set first.
 */
#include "platform/win32.h"
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include "connections/ssh/Ssh2Session.h"
#include "connections/ssh/SshFiles.h"
#include "connections/ssh/SshKeyCrypto.h"
#include "connections/ssh/SshKeyFileSearch.h"
#include "connections/ssh/SshKeyText.h"
#include "connections/ssh/SshSocketRoutines.h"

static const DWORD kKeyFileLimit = 64 * 1024;

// Never NULL, but a pointer into the caller's slot rather than a copy: it holds only while the
// slot's text stays in place.
const char* CSsh2Session::UserName() const
{
    return m_pUserSlot && m_pUserSlot->text ? m_pUserSlot->text : "";
}

// Method names are ASCII; the locale must not decide what matches.
static BOOL NameInList(const char* list, const char* name)
{
    size_t n = strlen(name);
    for (const char* item = list; item;) {
        const char* comma = strchr(item, ',');
        size_t length = comma ? (size_t)(comma - item) : strlen(item);
        // Comparing lengths first keeps a prefix from matching. In "publickey,password" the name
        // "password" (8) fails on the first item (9) and matches the second.
        if (length == n && strncasecmp(item, name, n) == 0)
            return TRUE;
        item = comma ? comma + 1 : NULL;
    }
    return FALSE;
}

int CSsh2Session::Authenticate()
{
    const char* user = UserName();
    CAnsiBuffer methods = {};
    long listed = Call([&] {
        const char* list = NULL;
        long rc = Ssh2LibAuthList(m_pLib, user, &list);
        // The list belongs to the library and lasts only until its next call, so it is copied
        // before the lambda returns.
        if (rc == SSH2LIB_OK && list)
            methods.Assign(list);
        return rc;
    });
    // Success without a list means the server let the user in with no authentication; a real
    // failure lands here too, so the library's authenticated state decides between them.
    if (listed != SSH2LIB_OK || !methods.text) {
        Lock();
        int in = m_pLib && Ssh2LibAuthenticated(m_pLib);
        Unlock();
        return in;
    }
    const SshMethodEntry* table = Ssh2MethodTable(SSH2_METHOD_AUTH);
    int accepted = 0;
    // The preference order decides, not the server's: the server's list merely filters. With
    // preferences publickey, password and a server list "password,publickey", publickey goes
    // first.
    for (int slot = 0; slot < 5 && !accepted && !IsClosed(); slot++) {
        int index = m_pPrefs->auth[slot];
        if (index == SSH_METHOD_LIST_END)
            break;
        const char* name = Ssh2MethodName(SSH2_METHOD_AUTH, index);
        if (!name || !NameInList(methods.text, name))
            continue;
        Log(SSHEV_LOG, "Trying '%s' user auth. method...", name);
        switch (table[index].id) {
        case SSH2_AUTH_PASSWORD: accepted = AuthPassword(); break;
        case SSH2_AUTH_KEYBOARD_INTERACTIVE: accepted = AuthKeyboardInteractive(); break;
        case SSH2_AUTH_PUBLICKEY: accepted = AuthPublicKey(); break;
        case SSH2_AUTH_HOSTBASED: accepted = AuthHostBased(); break;
        }
        Log(SSHEV_LOG, accepted ? "'%s' user auth. method accepted!"
                                : "'%s' user auth. method failed!", name);
    }
    return accepted;
}

int CSsh2Session::AuthPassword()
{
    const char* user = UserName();
    // The login is built as "user@" and the owner window gets the buffer to add the host. It stays
    // in the member because NewPasswordHook shows it again.
    m_strLogin.Assign(user);
    m_strLogin.Append("@", 1);
    SendEvent(SSHEV_APPEND_HOST, (LPARAM)&m_strLogin);
    CAnsiBuffer prompt = {};
    FormatText(&prompt, "Enter login password for '%s'.", m_strLogin.text ? m_strLogin.text : "");
    CAnsiBuffer answer = {};
    // A stored password replaces the first prompt and counts as the first of three attempts, so
    // after a wrong one the user is asked at most twice.
    if (!TakeStoredPassword(m_pPasswordSlot, &answer) &&
        !Ask(prompt.text, SSH_PROMPT_MASKED, &answer))
        return 0;
    for (int attempt = 1;; attempt++) {
        const char* password = answer.text ? answer.text : "";
        long rc = Call([&] {
            return Ssh2LibPassword(m_pLib, user, password, lstrlenA(password));
        });
        // The text has to last until Call returns, since the library wants the identical call
        // repeated after SSH2LIB_AGAIN. After that it is wiped whatever the result.
        WipeText(&answer);
        if (rc == SSH2LIB_OK)
            return 1;
        // After a refused password change the library cannot take another
        // attempt in this session.
        if (rc == SSH2LIB_PASSWORD_EXPIRED || IsClosed() || attempt == 3)
            return 0;
        if (!Ask(prompt.text, SSH_PROMPT_MASKED, &answer))
            return 0;
    }
}

// Hands an answer to the library in its own block and wipes ours.
static int GiveAnswer(Ssh2Lib* lib, CAnsiBuffer* answer, BOOL emptyAsNone, char** text,
                      int* length)
{
    int n = answer->text ? lstrlenA(answer->text) : 0;
    *text = NULL;
    *length = 0;
    // An empty answer becomes either no block at all (emptyAsNone) or a one-byte block holding
    // just the terminator, with length 0 in both cases.
    if (n > 0 || !emptyAsNone) {
        *text = (char*)Ssh2LibAlloc(lib, n + 1);
        if (*text) {
            // The copy takes the terminator along, but the reported length leaves it out: "abc"
            // needs 4 bytes and reports 3.
            memcpy(*text, answer->text ? answer->text : "", n + 1);
            *length = n;
        }
    }
    WipeText(answer);
    // Without emptyAsNone a missing block can only be a failed allocation, which is reported like
    // a cancelled prompt.
    return *text || emptyAsNone ? 0 : -1;
}

int CSsh2Session::NewPasswordHook(void* context, Ssh2Lib* lib, char** text, int* length)
{
    CSsh2Session* session = (CSsh2Session*)context;
    CAnsiBuffer prompt = {};
    FormatText(&prompt, "Your current password is expired!\nPlease enter a new password for\n%s",
               session->m_strLogin.text ? session->m_strLogin.text : "");
    CAnsiBuffer answer = {};
    if (!session->Ask(prompt.text, SSH_PROMPT_MASKED, &answer))
        return -1;
    // With FALSE, an empty new password still reaches the library as a block of length 0.
    return GiveAnswer(lib, &answer, FALSE, text, length);
}

int CSsh2Session::AuthKeyboardInteractive()
{
    const char* user = UserName();
    // After a cancelled prompt the server has received empty answers and the call fails; testing
    // the flag before each round keeps the user from being prompted again.
    for (int call = 0; call < 3 && !Ssh2LibKbdCancelled(m_pLib); call++) {
        if (Call([&] { return Ssh2LibKeyboardInteractive(m_pLib, user); }) == SSH2LIB_OK)
            return 1;
        if (IsClosed())
            return 0;
    }
    return 0;
}

int CSsh2Session::KbdAnswerHook(void* context, Ssh2Lib* lib, const Ssh2KbdPrompt* prompt,
                                char** text, int* length)
{
    CSsh2Session* session = (CSsh2Session*)context;
    CAnsiBuffer header = {};
    header.Assign("Keyboard-Interactive User Auth.\r\nfor ");
    header.Append(prompt->name, prompt->nameLength);
    CAnsiBuffer address = {};
    // The host is optional: without an address the header ends with the name alone.
    if (session->SendEvent(SSHEV_GET_HOST_ADDRESS, (LPARAM)&address) && address.text) {
        header.Append("@", 1);
        header.Append(address.text, lstrlenA(address.text));
    }
    CAnsiBuffer step = {};
    FormatText(&step, "\r\n\r\n(Step %d of %d)\r\n", prompt->step, prompt->count);
    CAnsiBuffer question = {};
    question.Assign("> ");
    // Prompt texts carry no terminator, so their lengths must be passed. The question reads:
    // prompt, "(Step 1 of 2)", the instruction if there is one, then the header.
    question.Append(prompt->text, prompt->length);
    question.Append(step.text, step.text ? lstrlenA(step.text) : 0);
    if (prompt->instructionLength > 0) {
        question.Append("[*] ", 4);
        question.Append(prompt->instruction, prompt->instructionLength);
        question.Append("\r\n\r\n", 4);
    }
    question.Append(header.text, header.text ? lstrlenA(header.text) : 0);
    CAnsiBuffer answer = {};
    if (!session->Ask(question.text, prompt->echo ? 0 : SSH_PROMPT_MASKED, &answer))
        return -1;
    // An empty answer is a valid reply here and returns 0 with no text; -1 is kept for a cancelled
    // prompt.
    return GiveAnswer(lib, &answer, TRUE, text, length);
}

int CSsh2Session::PassphraseCallback(char* buffer, int size, int rwflag, void* userData)
{
    (void)rwflag;
    CSsh2Session* session = (CSsh2Session*)userData;
    // Returning 0 means no pass phrase; a cancelled prompt below gives the same result.
    if (!buffer || size < 1 || !session)
        return 0;
    CAnsiBuffer prompt = {};
    FormatText(&prompt,
               "Please enter the password for the following private key file.\r\n\r\n> %s",
               session->m_strKeyName.text ? session->m_strKeyName.text : "");
    CAnsiBuffer answer = {};
    if (!session->Ask(prompt.text, SSH_PROMPT_MASKED, &answer))
        return 0;
    int n = answer.text ? lstrlenA(answer.text) : 0;
    // A longer answer is cut to leave room for the terminator: with size 16, 20 characters become
    // 15 and the zero goes to buffer[15].
    if (n > size - 1)
        n = size - 1;
    memcpy(buffer, answer.text ? answer.text : "", n);
    buffer[n] = 0;
    WipeText(&answer);
    return n;
}

int CSsh2Session::AuthPublicKey()
{
    // The NULL host name is what makes TryKeyFile choose public-key authentication.
    return AuthWithKeyFiles(SSHEV_PUBKEY_PATTERN, "publickey", NULL);
}

int CSsh2Session::AuthHostBased()
{
    CAnsiBuffer local = {};
    if (!GetSocketLocalAddress(m_socket, &local))
        return 0;
    SendEvent(SSHEV_LOCAL_HOST_NAME, (LPARAM)&local);
    // The host name must not be NULL here, or TryKeyFile would offer the key by the public-key
    // method.
    return AuthWithKeyFiles(SSHEV_HOSTKEY_PATTERN, "hostbased", local.text ? local.text : "");
}

int CSsh2Session::AuthWithKeyFiles(int patternCode, const char* method, const char* localHost)
{
    return SearchSshKeyFiles(m_hOwner, patternCode, 2, method,
                             [&](const WCHAR* publicPath, const WCHAR* privatePath) {
                                 // The search gets TryKeyFile's 1, 0 or -1 back for each pair it
                                 // passes in.
                                 return TryKeyFile(publicPath, privatePath, method, localHost);
                             });
}

// Beside the statuses of the key reader: what else can make a key unusable.
const int KEY_NO_PUBLIC = 100;
const int KEY_UNREADABLE = 101;

// Completes the "Cannot use" warnings of TryKeyFile. A status without a case is reported as "out
// of memory", so a new status needs its own text here.
static const char* KeyProblemText(int status)
{
    switch (status) {
    case SSHKEY_CANCELLED: return "no pass phrase given";
    case SSHKEY_WRONG_PASSPHRASE: return "wrong pass phrase";
    case SSHKEY_UNSUPPORTED_CIPHER: return "unsupported cipher";
    case SSHKEY_DAMAGED: return "damaged or cut key data";
    case SSHKEY_PUBLIC_KEY: return "a public key, not a private key";
    case SSHKEY_UNKNOWN_FORMAT: return "unknown key file format";
    case SSHKEY_UNSUPPORTED_TYPE: return "unsupported key type";
    case KEY_NO_PUBLIC: return "no usable public key in its .pub file";
    case KEY_UNREADABLE: return "the file cannot be read";
    }
    return "out of memory";
}

// The public key in the one-line form the library reads.
static char* ReadPublicKey(const WCHAR* path, size_t* length)
{
    char* data = NULL;
    DWORD size = 0;
    if (!ReadWholeFile(path, kKeyFileLimit, &data, &size))
        return NULL;
    char type[64];
    unsigned char* blob = NULL;
    size_t blobLength = 0;
    char* text = NULL;
    if (ParsePublicKeyText(data, size, type, sizeof type, &blob, &blobLength))
        text = OneLinePublicKey(type, blob, blobLength, length);
    // The blob is still NULL when parsing failed, which free accepts. The file data comes from
    // new[] and needs delete[]; the returned text is the caller's to free.
    free(blob);
    delete[] data;
    return text;
}

int CSsh2Session::ReadPrivateKey(const WCHAR* path, SshPrivateKey* key)
{
    char* data = NULL;
    DWORD size = 0;
    if (!ReadWholeFile(path, kKeyFileLimit, &data, &size))
        return KEY_UNREADABLE;
    // Passing this as user data lets PassphraseCallback prompt through the session while the key
    // is being read.
    int status = SshReadPrivateKey(data, size, PassphraseCallback, this, key);
    FreeFileData(data, size);
    return status;
}

// 1 accepted, 0 rejected or unusable, -1 the session has been closed.
int CSsh2Session::TryKeyFile(const WCHAR* publicPath, const WCHAR* privatePath,
                             const char* method, const char* localHost)
{
    const WCHAR* fileName = privatePath;
    for (const WCHAR* p = privatePath; *p; p++) {
        // The p[1] test ignores a trailing backslash, so the name is never empty for that reason;
        // "C:\keys\id" gives "id".
        if (*p == L'\\' && p[1])
            fileName = p + 1;
    }
    m_strKeyName.Replace("");
    m_strKeyName.AppendWide(fileName);
    const char* name = m_strKeyName.text ? m_strKeyName.text : "";
    size_t publicLength = 0;
    char* publicKey = ReadPublicKey(publicPath, &publicLength);
    SshPrivateKey key = {};
    // The private key is read only after its public half proved usable, so nobody is asked for the
    // pass phrase of a key that could not be offered.
    int status = publicKey ? ReadPrivateKey(privatePath, &key) : KEY_NO_PUBLIC;
    // Preset to a failure, because SSH2LIB_OK is 0 and a key that was never offered must not count
    // as accepted.
    long rc = -1;
    if (status == SSHKEY_OK)
        rc = Call([&] {
            return localHost ? Ssh2LibHostBased(m_pLib, UserName(), publicKey, publicLength,
                                                key.pem, key.pemLength, localHost)
                             : Ssh2LibPublicKey(m_pLib, UserName(), publicKey, publicLength,
                                                key.pem, key.pemLength);
        });
    else if (key.detail[0])
        Log(SSHEV_WARNING, "Cannot use '%s' for SSH%d '%s' user auth.: %s '%s'.", name, 2,
            method, KeyProblemText(status), key.detail);
    else
        Log(SSHEV_WARNING, "Cannot use '%s' for SSH%d '%s' user auth.: %s.", name, 2, method,
            KeyProblemText(status));
    // The zeroed key can be released even if it was never read. This has to follow the warnings
    // above, which still use key.detail.
    SshFreePrivateKey(&key);
    free(publicKey);
    if (rc == SSH2LIB_OK) {
        Log(SSHEV_LOG, "Server allowed '%s' for SSH%d '%s' user auth.", name, 2, method);
        return 1;
    }
    // A closed session says nothing about the key, so this comes before the rejection message.
    if (IsClosed())
        return -1;
    // Unusable keys have had their warning already; this one is for keys the server actually saw.
    if (status == SSHKEY_OK)
        Log(SSHEV_WARNING, "Server rejected '%s' for SSH%d '%s' user auth.", name, 2, method);
    return 0;
}
