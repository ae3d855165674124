/*
 * Decides whether the server's host key is acceptable by looking it up in the user's known_hosts2
 * file. CheckHostKey encodes the key under the lock, then asks the owner window for the address
 * and acts on the lookup: a match passes, an unknown host goes to AddNewHostKey for confirmation,
 * and anything else disconnects. A result of 0 means the key was not accepted.
 */
#include "platform/win32.h"
#include <cstring>
#include "connections/ssh/KnownHosts.h"
#include "connections/ssh/Ssh2Session.h"
#include "connections/ssh/SshCrypto.h"
#include "connections/ssh/SshHostKeyPrompt.h"
#include "connections/ssh/SshKeyFolder.h"
#include "connections/ssh/SshKeyText.h"
#include "connections/ssh/SshText.h"

// The key as the known-hosts file holds it: its type (the blob's first
// string, which must make one token of a line), base64 text and MD5.
static BOOL EncodeHostKey(const unsigned char* blob, size_t length, CAnsiBuffer* encoded,
                          char* type, int typeSize, unsigned char digest[16])
{
    const unsigned char* cursor = blob;
    size_t remaining = length;
    size_t n = 0;
    const unsigned char* name = ArmouredReadString(&cursor, &remaining, &n);
    // The equal case is refused too, since the terminator needs a place: a 64-byte buffer takes
    // names up to 63 characters.
    if (!name || n >= (size_t)typeSize)
        return FALSE;
    for (size_t i = 0; i < n; i++) {
        if (name[i] <= ' ' || name[i] >= 127 || name[i] == '#')
            return FALSE;
    }
    memcpy(type, name, n);
    type[n] = 0;
    // Base64 turns each started group of 3 bytes into 4 characters, plus the terminator: 51 bytes
    // give 4 * 17 + 1 = 69.
    int size = (int)(4 * ((length + 2) / 3) + 1);
    encoded->text = new char[size];
    if (!encoded->text)
        return FALSE;
    encoded->capacity = size;
    SshMd5(blob, length, digest);
    return Base64Encode(encoded->text, size, blob, (int)length) > 0;
}

int CSsh2Session::CheckHostKey()
{
    CAnsiBuffer encoded = {};
    char type[64] = "";
    unsigned char digest[16];
    // The blob is the library's own memory, so it is encoded into local buffers before the lock is
    // released; no lock is held during the messages and prompts below.
    Lock();
    size_t length = 0;
    const unsigned char* blob = m_pLib ? Ssh2LibHostKey(m_pLib, &length) : NULL;
    BOOL have = blob && length > 0 &&
                EncodeHostKey(blob, length, &encoded, type, sizeof type, digest);
    Unlock();
    WCHAR path[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(path);
    // The 12 is the length of "known_hosts2"; >= keeps room for the terminator. The digest is
    // filled only when have is true.
    if (!have || !path[0] || lstrlenW(path) + 12 >= SSH_KEY_PATH_SIZE)
        return 0;
    lstrcatW(path, L"known_hosts2");
    CAnsiBuffer address = {};
    SendEvent(SSHEV_GET_HOST_ADDRESS, (LPARAM)&address);
    if (!address.text || !address.text[0])
        return 0;
    char fingerprint[48];
    FormatFingerprint(fingerprint, digest, 16);
    switch (LookupSsh2KnownHost(address.text, type, encoded.text, path)) {
    case KNOWN_HOST_MATCH:
        return 1;
    case KNOWN_HOST_NONE:
        return AddNewHostKey(address.text, type, encoded.text, fingerprint, path);
    default:
        break;
    }
    // The recorded key stays: only the known-hosts manager replaces it.
    Disconnect("Host key verification failed.", SSHEV_ERROR);
    WarnChangedHostKey(m_hOwner, type, fingerprint);
    return 0;
}

int CSsh2Session::AddNewHostKey(const char* address, const char* type, const char* key,
                                const char* fingerprint, const WCHAR* path)
{
    if (!ConfirmNewHostKey(m_hOwner, " Confirm :: SSH2", address, type, fingerprint)) {
        Disconnect("Host key verification failed.", SSHEV_ERROR);
        return 0;
    }
    // A failed write is reported but does not refuse the host: the user's consent holds for this
    // session, and an unrecorded key is asked about again next time.
    if (!AppendSsh2KnownHost(address, type, key, path))
        ReportKnownHostsWriteFailure(m_hOwner);
    return 1;
}
