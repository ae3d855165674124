/*
 * Authenticates the user in a protocol 1 session. Authenticate sends the user name and then tries
 * the two preferred methods in order until the server reports success. Each message sent is
 * followed by one wait for the reply, which keeps both ends in step. For RSA, SearchSshKeyFiles
 * supplies the candidate files, and TryKeyFile loads each one it is given, offers the modulus and
 * answers the challenge. Prompts go to the owner window through SendEvent, and the session may end
 * while one is open, hence the repeated IsClosed checks.
 */
#include "platform/win32.h"
#include <cstring>
#include "connections/ssh/Ssh1Session.h"
#include "connections/ssh/Ssh1KeyFile.h"
#include "connections/ssh/Ssh1Packet.h"
#include "connections/ssh/SshCrypto.h"
#include "connections/ssh/SshFiles.h"
#include "connections/ssh/SshKeyFileSearch.h"

// A stored password uses up one of these, so two prompts remain after it is refused.
static const int kPasswordAttempts = 3;

int CSsh1Session::Authenticate()
{
    const char* user = UserName();
    // Without a user name nothing is sent at all.
    if (!user[0])
        return 0;
    if (!SendPacket(SSH1_CMSG_USER,
                    [&](CSsh1PacketBuffer* packet) { packet->PutString(user, lstrlenA(user)); }))
        return 0;
    // Success at once: this user needs no authentication.
    if (ExpectPacket(SSH1_SMSG_SUCCESS))
        return 1;
    // The slots hold method numbers in order of preference, 2 for publickey and 3 for password;
    // other numbers are passed over. With 3 and 2 the password goes first, and the keys follow
    // only if it fails while the session is open.
    for (int slot = 0; slot < 2 && !IsClosed(); slot++) {
        int number = m_prefs.auth[slot];
        if (number != 2 && number != 3)
            continue;
        const char* name = number == 3 ? "password" : "publickey";
        Log(SSHEV_LOG, "Trying '%s' user auth. method...", name);
        int accepted = number == 3 ? AuthPassword() : AuthRsa();
        Log(SSHEV_LOG, accepted ? "'%s' user auth. method accepted!"
                                : "'%s' user auth. method failed!", name);
        if (accepted)
            return 1;
    }
    return 0;
}

// Returns 1 once the server accepts a password, and 0 when the user cancels, the session ends or
// the attempts run out.
int CSsh1Session::AuthPassword()
{
    CAnsiBuffer login = {};
    login.Assign(UserName());
    login.Append("@", 1);
    // The owner window adds the host behind the "@". It gets a pointer to a local buffer, which
    // works because events are sent synchronously; the prompt below needs the finished text.
    SendEvent(SSHEV_APPEND_HOST, (LPARAM)&login);
    CAnsiBuffer prompt = {};
    FormatText(&prompt, "Enter login password for '%s'.", login.text ? login.text : "");
    CAnsiBuffer answer = {};
    for (int attempt = 1;; attempt++) {
        // The stored password is for the first attempt only, so a refused one leads to a prompt
        // and is not sent again.
        if (attempt > 1 || !TakeStoredPassword(m_pPasswordSlot, &answer)) {
            CPromptRequest request(prompt.text, SSH_PROMPT_MASKED);
            if (!SendEvent(SSHEV_PROMPT, (LPARAM)&request))
                return 0;
            MoveText(&answer, &request.answer);
        }
        const char* password = answer.text ? answer.text : "";
        int sent = SendPacket(SSH1_CMSG_AUTH_PASSWORD, [&](CSsh1PacketBuffer* packet) {
            packet->PutString(password, lstrlenA(password));
        });
        // password points into answer, so the wipe has to follow the send. It comes before the
        // wait for the reply, so the text is not held during that time.
        WipeText(&answer);
        if (sent && ExpectPacket(SSH1_SMSG_SUCCESS))
            return 1;
        // A failed send in an open session also counts as an attempt.
        if (IsClosed() || attempt == kPasswordAttempts)
            return 0;
    }
}

int CSsh1Session::AuthRsa()
{
    return SearchSshKeyFiles(m_hOwner, SSHEV_SSH1_KEY_PATTERN, 1, "publickey",
                             [&](const WCHAR* publicPath, const WCHAR* privatePath) {
                                 return TryKeyFile(publicPath, privatePath);
                             });
}

// The file's name as the user knows it: the part after the last backslash.
static void AppendFileName(CAnsiBuffer* text, const WCHAR* path)
{
    // A path without a backslash is kept whole, and one such as "keys\identity" gives "identity".
    const WCHAR* name = path;
    for (const WCHAR* p = path; *p; p++) {
        if (*p == L'\\')
            name = p + 1;
    }
    text->AppendWide(name);
}

// 1 accepted, 0 the next file, -1 the session has ended.
int CSsh1Session::TryKeyFile(const WCHAR* publicPath, const WCHAR* privatePath)
{
    rsa_st* key = LoadPrivateKey(privatePath);
    // The pass phrase prompt can outlast the session, so a missing key has to be told apart from a
    // closed session: -1 ends the search, 0 goes on to the next file.
    if (!key)
        return IsClosed() ? -1 : 0;
    // The modulus size in bytes is both the room for the modulus and the upper bound for the
    // challenge.
    int size = Ssh1RsaBytes(key);
    BYTE* modulus = new BYTE[size];
    int modulusLength = modulus ? Ssh1RsaModulus(key, modulus) : 0;
    int result = 0;
    // The steps depend on each other from left to right. A server that does not know the key sends
    // no challenge, result stays 0 and control falls through to the cleanup.
    if (modulusLength > 0 &&
        SendPacket(SSH1_CMSG_AUTH_RSA, [&](CSsh1PacketBuffer* packet) {
            packet->PutMpint(modulus, modulusLength);
        }) &&
        ExpectPacket(SSH1_SMSG_AUTH_RSA_CHALLENGE)) {
        // The payload is that of the challenge packet just received, so the challenge must be used
        // up before the next ExpectPacket.
        CSsh1PacketReader reader(m_pPayload, m_nPayloadLength);
        const unsigned char* challenge = NULL;
        int challengeLength = 0;
        BYTE response[16];
        // A challenge is a number below the modulus, so one longer than the key cannot belong to
        // it and gets no answer.
        BOOL fits = reader.GetMpint(&challenge, &challengeLength) && challengeLength <= size;
        // A challenge that does not open gets an answer all the same, which
        // the server refuses: the exchange stays in step.
        if (fits &&
            !Ssh1RsaChallengeResponse(response, key, challenge, challengeLength, m_sessionId))
            Md5OfThree(response, m_sessionId, 16, "", 0, "", 0);
        if (fits &&
            SendPacket(SSH1_CMSG_AUTH_RSA_RESPONSE,
                       [&](CSsh1PacketBuffer* packet) { packet->PutBytes(response, 16); })) {
            CAnsiBuffer name = {};
            AppendFileName(&name, privatePath);
            if (ExpectPacket(SSH1_SMSG_SUCCESS)) {
                Log(SSHEV_LOG, "Server allowed '%s' for SSH%d '%s' user auth.", name.text, 1,
                    "publickey");
                result = 1;
            } else if (!IsClosed()) {
                Log(SSHEV_WARNING, "Server rejected '%s' for SSH%d '%s' user auth.", name.text,
                    1, "publickey");
            }
        }
        SshWipe(response, sizeof response);
    }
    (void)publicPath;
    delete[] modulus;
    Ssh1RsaFree(key);
    return result == 1 ? 1 : IsClosed() ? -1 : 0;
}

// NULL when the file is no key of this format, cannot be read, or the
// user gives no pass phrase; a wrong pass phrase gets a box.
rsa_st* CSsh1Session::LoadPrivateKey(const WCHAR* path)
{
    char* data = NULL;
    DWORD size = 0;
    if (!ReadWholeFile(path, (DWORD)SSH1_KEY_FILE_MAX, &data, &size))
        return NULL;
    Ssh1KeyFile file = {};
    rsa_st* key = NULL;
    // Decryption works in place: ReadSsh1PrivatePart later reads the same bytes that
    // DecryptSsh1PrivateKey changed.
    unsigned char* bytes = (unsigned char*)data;
    if (ReadSsh1KeyFileHeader(bytes, size, &file)) {
        CAnsiBuffer comment = {};
        // The comment in the file has a length, not a terminator, so it is copied into a text
        // before it is used with %s.
        comment.Append((const char*)file.comment, file.commentLength);
        CAnsiBuffer name = {};
        AppendFileName(&name, path);
        const char* commentText = comment.text ? comment.text : "";
        BOOL readable = TRUE;
        if (file.cipher == SSH1_CIPHER_3DES) {
            CAnsiBuffer prompt = {};
            // The comment is put in brackets only if there is one: "> identity (work)", or else
            // just "> identity".
            FormatText(&prompt,
                       "Please enter the password for the following private key file."
                       "\r\n\r\n> %s%s%s%s",
                       name.text ? name.text : "", commentText[0] ? " (" : "", commentText,
                       commentText[0] ? ")" : "");
            CPromptRequest request(prompt.text, SSH_PROMPT_MASKED);
            // A cancelled prompt or a failed decryption clears readable. Files with another cipher
            // value skip this block, and readable stays TRUE.
            readable = SendEvent(SSHEV_PROMPT, (LPARAM)&request) &&
                       DecryptSsh1PrivateKey(bytes + file.privateOffset,
                                             size - file.privateOffset, request.answer.text);
            // Runs whether or not the decryption worked.
            request.WipeAnswer();
        }
        // This start value keeps a cancelled prompt from opening the error box, which is reserved
        // for wrong check bytes; other failures just give NULL.
        Ssh1KeyStatus status = SSH1KEY_REFUSED;
        if (readable)
            status = ReadSsh1PrivatePart(bytes + file.privateOffset, size - file.privateOffset,
                                         &file, &key);
        if (status == SSH1KEY_CHECK_BYTES) {
            CAnsiBuffer text = {};
            FormatText(&text,
                       file.cipher == SSH1_CIPHER_3DES
                           ? "Decrypted RSA/SSH1 private key file is corrupted or in "
                             "unrecognizable format. Please check your passphrase for the key "
                             "file.\n\n%s (%s)\n"
                           : "RSA/SSH1 private key file is corrupted or in unrecognizable "
                             "format.\n\n%s (%s)\n",
                       name.text ? name.text : "", commentText);
            ShowMessageBox(text.text, " Error :: SSH1", MB_OK | MB_ICONSTOP, IDOK);
        }
    }
    FreeFileData(data, size);
    return key;
}
