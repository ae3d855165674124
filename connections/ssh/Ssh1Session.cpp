/*
 * Runs the client side of one SSH1 connection: Run exchanges keys, logs in, asks for compression
 * and a terminal, then reads packets until the shell ends. Run's thread does the reading, while
 * sending goes through SendPacket under m_sendLock, which guards the outgoing buffer, the codec's
 * sending state and the order on the socket. m_bClosed is the shared stop flag: once set, nothing
 * more is sent and a waiting read gives up. The owner window is told of progress and errors and
 * asked for answers by events, while shell output goes to the data callback.
 */
#include "platform/win32.h"
#include <cstring>
#include <wine/exception.h>
#include "connections/ssh/Ssh1Session.h"
#include "connections/ssh/KnownHosts.h"
#include "connections/ssh/Ssh1Packet.h"
#include "connections/ssh/SshCrypto.h"
#include "connections/ssh/SshHostKeyPrompt.h"
#include "connections/ssh/SshKeyFolder.h"

// A read waits this long at a time, then looks whether the session was
// closed meanwhile.
static const DWORD kWaitSlice = 200;
// Keys go out in packets of at most this much data.
static const int kMaxSendBlock = 16384;
static const int kReceiveBlock = 65536;

static const char kHostKeyFailed[] = "Host key verification failed.";

CSsh1Session::CSsh1Session()
    : m_hOwner(NULL), m_socket(INVALID_SOCKET), m_pUserSlot(NULL), m_pPasswordSlot(NULL),
      m_prefs(), m_pfnData(NULL), m_pCallbackArg(NULL), m_pPending(NULL), m_nPending(0),
      m_pReceived(new BYTE[kReceiveBlock]), m_nReceivedStart(0), m_nReceivedEnd(0),
      m_pOutgoing(new CSsh1PacketBuffer), m_pCodec(new CSsh1PacketCodec), m_bClosed(0),
      m_bShellRunning(0), m_pIncoming(NULL), m_nIncomingCapacity(0), m_nType(0),
      m_pPayload(NULL), m_nPayloadLength(0), m_sessionId(), m_nCipher(0)
{
    InitializeCriticalSection(&m_sendLock);
}

// The incoming block is decrypted in place and so holds plain text; both receive blocks are wiped
// before they are freed.
CSsh1Session::~CSsh1Session()
{
    delete m_pOutgoing;
    delete m_pCodec;
    if (m_pIncoming)
        SshWipe(m_pIncoming, m_nIncomingCapacity);
    delete[] m_pIncoming;
    if (m_pReceived)
        SshWipe(m_pReceived, kReceiveBlock);
    delete[] m_pReceived;
    DeleteCriticalSection(&m_sendLock);
}

LRESULT CSsh1Session::SendEvent(int code, LPARAM argument)
{
    return SendSshEvent(m_hOwner, code, argument);
}

void CSsh1Session::Log(int code, const char* format, ...)
{
    CAnsiBuffer line = {};
    va_list args;
    va_start(args, format);
    BOOL formatted = FormatTextV(&line, format, args);
    va_end(args);
    if (formatted)
        SendEvent(code, (LPARAM)line.text);
}

// The answer is read back from the request once the event returns, so preset is what counts when
// the owner sets no result.
int CSsh1Session::ShowMessageBox(const char* text, const char* caption, UINT style, int preset)
{
    CMessageBoxRequest request(text, caption, style);
    request.result = preset;
    SendEvent(SSHEV_MESSAGE_BOX, (LPARAM)&request);
    return request.result;
}

const char* CSsh1Session::UserName() const
{
    return m_pUserSlot && m_pUserSlot->text ? m_pUserSlot->text : "";
}

// Builds and sends one packet under the send lock. A packet that cannot
// be sealed is never sent in the clear: the session is closed instead.
int CSsh1Session::SendPacket(int type, const PacketFill& fill)
{
    EnterCriticalSection(&m_sendLock);
    int sent = 0;
    BOOL sealFailed = FALSE;
    // The test is made inside the lock, so a packet that waited behind a failed one is not sent
    // after it.
    if (!m_bClosed && m_pOutgoing && m_pCodec) {
        m_pOutgoing->Start(type);
        if (fill)
            fill(m_pOutgoing);
        const unsigned char* wire = NULL;
        int length = 0;
        if (m_pCodec->Seal(m_pOutgoing, &wire, &length) == SSH1_PACKET_OK) {
            sent = 1;
            // send may take only part of the bytes, so it is repeated until all are gone. Half a
            // packet cannot be taken back, which is why a failure here ends the session.
            while (sent && length > 0) {
                int n = send(m_socket, (const char*)wire, length, 0);
                sent = n > 0;
                wire += n;
                length -= n;
            }
        } else {
            sealFailed = TRUE;
        }
        // Done on failure too, since the packet may carry a password.
        m_pOutgoing->Wipe();
        if (!sent)
            InterlockedExchange(&m_bClosed, 1);
    }
    LeaveCriticalSection(&m_sendLock);
    // Reported after the lock is released, so that the owner's handler does not run while other
    // senders are held up.
    if (sealFailed)
        SendSshText(m_hOwner, SSHEV_ERROR,
                    "An outgoing packet could not be built, encrypted or compressed.");
    return sent;
}

__attribute__((noinline)) int CSsh1Session::SendBare(int type)
{
    return SendPacket(type, PacketFill());
}

// Closes without a word to the server, for when the connection or the cipher can no longer carry a
// message; Disconnect is the way that tells it.
void CSsh1Session::Fail(const char* text)
{
    InterlockedExchange(&m_bClosed, 1);
    SendSshText(m_hOwner, SSHEV_ERROR, text);
}

// Fills the buffer from three sources in order: the bytes handed to Run as pending, what an
// earlier recv left over, then the socket. Bytes already received are still delivered after the
// session is closed; the flag is looked at only before waiting for more.
int CSsh1Session::ReceiveExact(BYTE* buffer, int n)
{
    if (n < 0)
        return 0;
    int have = 0;
    if (m_nPending > 0) {
        have = n < m_nPending ? n : m_nPending;
        memcpy(buffer, m_pPending, have);
        m_pPending += have;
        m_nPending -= have;
    }
    while (have < n) {
        if (m_nReceivedStart < m_nReceivedEnd) {
            int take = m_nReceivedEnd - m_nReceivedStart;
            if (take > n - have)
                take = n - have;
            memcpy(buffer + have, m_pReceived + m_nReceivedStart, take);
            m_nReceivedStart += take;
            have += take;
            continue;
        }
        if (m_bClosed)
            return 0;
        // select overwrites the set, so it is built anew on each round. A timeout of 200 ms leads
        // back to the test of m_bClosed.
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        timeval slice = { 0, (LONG)kWaitSlice * 1000 };
        int ready = select(0, &readable, NULL, NULL, &slice);
        if (ready == 0)
            continue;
        int got = ready > 0 ? recv(m_socket, (char*)m_pReceived, kReceiveBlock, 0) : -1;
        if (got <= 0) {
            // A read that fails after the session was closed is expected and raises no second
            // message.
            if (!m_bClosed)
                Fail(got == 0 ? "The server closed the connection."
                              : "The connection to the server failed.");
            return 0;
        }
        m_nReceivedStart = 0;
        m_nReceivedEnd = got;
    }
    return 1;
}

// On success the type and payload point into m_pIncoming or the decompressor's data and hold only
// until the next call. On failure m_nType is 0, and the session has been closed and any error
// reported, so callers need only return.
int CSsh1Session::ReadPacket()
{
    m_nType = 0;
    BYTE head[4];
    if (!ReceiveExact(head, 4))
        return 0;
    unsigned int length = (unsigned)head[0] << 24 | head[1] << 16 | head[2] << 8 | head[3];
    // Checked before anything is allocated: the length comes unencrypted from the network, and
    // this caps the block at SSH1_MAX_PACKET + 8 bytes.
    int run = CSsh1PacketCodec::RunLength(length);
    if (run < 0) {
        CAnsiBuffer text = {};
        FormatText(&text, "Bad packet length %u.", length);
        Disconnect(text.text, SSHEV_ERROR);
        return 0;
    }
    // The block only grows. Its old content is not needed and is wiped, not copied.
    if (run > m_nIncomingCapacity) {
        if (m_pIncoming)
            SshWipe(m_pIncoming, m_nIncomingCapacity);
        delete[] m_pIncoming;
        m_pIncoming = new BYTE[run];
        m_nIncomingCapacity = m_pIncoming ? run : 0;
        if (!m_pIncoming) {
            Disconnect("Out of memory for an incoming packet.", SSHEV_ERROR);
            return 0;
        }
    }
    if (!ReceiveExact(m_pIncoming, run))
        return 0;
    const unsigned char* body = NULL;
    int bodyLength = 0;
    switch (m_pCodec->Open(m_pIncoming, length, &body, &bodyLength)) {
    case SSH1_PACKET_OK:
        break;
    case SSH1_PACKET_CRC:
        Disconnect("Corrupted check bytes on input.", SSHEV_ERROR);
        return 0;
    case SSH1_PACKET_COMPRESSION:
        Disconnect("Bad compressed data on input.", SSHEV_ERROR);
        return 0;
    // A failed cipher leaves the chains in doubt, so no disconnect message is tried.
    default:
        Fail("Decryption of an incoming packet failed.");
        return 0;
    }
    m_nType = body[0];
    m_pPayload = body + 1;
    m_nPayloadLength = bodyLength - 1;
    return 1;
}

// Skips ignore and debug messages, which the server may send at any time. A result of 0 means
// either a closed session or an answer of another type; callers tell them apart with IsClosed.
int CSsh1Session::ExpectPacket(int type)
{
    do {
        if (!ReadPacket())
            return 0;
    } while (m_nType == SSH1_MSG_IGNORE || m_nType == SSH1_MSG_DEBUG);
    return m_nType == type;
}

void CSsh1Session::Disconnect(const char* text, int eventCode)
{
    const char* reason = text ? text : "";
    // Must go before the flag is set, because SendPacket sends nothing once m_bClosed is 1.
    SendPacket(SSH1_MSG_DISCONNECT, [&](CSsh1PacketBuffer* packet) {
        packet->PutString(reason, lstrlenA(reason));
    });
    InterlockedExchange(&m_bClosed, 1);
    // An eventCode of 0 or less tells the server but not the owner.
    if (eventCode > 0)
        SendSshText(m_hOwner, eventCode, reason);
}

int CSsh1Session::SendData(const char* data, int length)
{
    if (!m_bShellRunning)
        return 0;
    // 40000 bytes go out as 16384, 16384 and 7232. If a later packet fails, the earlier ones have
    // already been sent, though the result is 0.
    for (int at = 0; at < length;) {
        int n = length - at < kMaxSendBlock ? length - at : kMaxSendBlock;
        if (!SendPacket(SSH1_CMSG_STDIN_DATA, [&](CSsh1PacketBuffer* packet) {
                packet->PutString(data + at, n);
            }))
            return 0;
        at += n;
    }
    return 1;
}

int CSsh1Session::SendWindowSize(int columns, int rows, int widthPixels, int heightPixels)
{
    if (!m_bShellRunning)
        return 0;
    // The message carries rows before columns, the reverse of the parameters.
    return SendPacket(SSH1_CMSG_WINDOW_SIZE, [&](CSsh1PacketBuffer* packet) {
        packet->PutUint32(rows);
        packet->PutUint32(columns);
        packet->PutUint32(widthPixels);
        packet->PutUint32(heightPixels);
    });
}

void CSsh1Session::AppendInfoText(CAnsiBuffer* text)
{
    text->Append("> Cipher :\n", 11);
    const char* name = Ssh1MethodName(SSH1_METHOD_CIPHER, m_nCipher);
    if (name)
        text->Append(name, lstrlenA(name));
    text->Append("\n> Compression Level :\n", 23);
    // Taken from the codec, not the preferences, so a request the server turned down shows as
    // disabled.
    int level = m_pCodec ? m_pCodec->CompressionLevel() : 0;
    char number[16];
    if (level > 0)
        wsprintfA(number, "%d", level);
    else
        lstrcpyA(number, "0 (disabled)");
    text->Append(number, lstrlenA(number));
}

// Takes every fault, whatever its code, to the handler in Run.
static LONG CALLBACK AnyFault(EXCEPTION_POINTERS* pointers)
{
    (void)pointers;
    return EXCEPTION_EXECUTE_HANDLER;
}

int CSsh1Session::Run(SOCKET socket, CAnsiBuffer* userSlot, CAnsiBuffer* passwordSlot,
                      const BYTE* pending, int pendingLength, const Ssh1Prefs* prefs,
                      HWND owner, SshDataCallback dataCallback, void* callbackArg)
{
    m_socket = socket;
    m_pUserSlot = userSlot;
    m_pPasswordSlot = passwordSlot;
    // Copied, because ChooseCipher and FilterAuthMethods change it to fit the server. The pending
    // bytes and the two slots are only pointed to and must last as long as the session uses them.
    m_prefs = *prefs;
    m_hOwner = owner;
    m_pfnData = dataCallback;
    m_pCallbackArg = callbackArg;
    m_pPending = pending;
    m_nPending = pending ? pendingLength : 0;
    SendEvent(SSHEV_SESSION_REQUESTING, 1);
    // Volatile, so that its value is still defined when a fault jumps out of the guarded block.
    volatile int result = 0;
    if (!m_pOutgoing || !m_pCodec || !m_pReceived || !SshCryptoInit())
        Fail("The SSH1 session cannot be set up.");
    else {
        __TRY
        {
            result = RunSession();
        }
        // The lock can be held more than once by the same thread, so it is left until this thread
        // no longer owns it; otherwise another thread would wait for it forever.
        __EXCEPT(AnyFault)
        {
            // The fault may have struck while a packet was sent.
            while (m_sendLock.OwningThread == (HANDLE)(ULONG_PTR)GetCurrentThreadId())
                LeaveCriticalSection(&m_sendLock);
        }
        __ENDTRY
    }
    // Set on every way out, so SendData and SendWindowSize from other threads fail from here on
    // even though m_bShellRunning stays 1.
    InterlockedExchange(&m_bClosed, 1);
    if (!result)
        SendEvent(SSHEV_SESSION_DENIED, 1);
    return result;
}

// The steps follow the protocol's order. The result is 1 as soon as a terminal was granted,
// however the shell then ends, so Run reports a denied session only for failures before that.
int CSsh1Session::RunSession()
{
    if (!ExchangeKeys() || !Authenticate())
        return 0;
    WipeText(m_pUserSlot);
    WipeText(m_pPasswordSlot);
    if (m_prefs.compressionLevel > 0 && !RequestCompression())
        return 0;
    if (!RequestPty()) {
        // A closed session has had its message already; only a refusal by the server is left to
        // report.
        if (!IsClosed())
            Disconnect("Terminal assignment request denied.", SSHEV_ERROR);
        return 0;
    }
    RunShell();
    return 1;
}

// The numbers of the public-key message, unsigned big-endian.
struct Ssh1PublicKeys
{
    const BYTE* cookie;
    const BYTE* serverE;
    int serverELength;
    const BYTE* serverN;
    int serverNLength;
    const BYTE* hostE;
    int hostELength;
    const BYTE* hostN;
    int hostNLength;
    unsigned int cipherMask;
    unsigned int authMask;
};

static BOOL ReadPublicKeys(CSsh1PacketReader* reader, Ssh1PublicKeys* keys)
{
    // Read only to step over them: the sizes judged later are those of the keys themselves, not
    // the ones the server states.
    unsigned int serverBits, hostBits, flags;
    return reader->GetBytes(&keys->cookie, 8) && reader->GetUint32(&serverBits) &&
           reader->GetMpint(&keys->serverE, &keys->serverELength) &&
           reader->GetMpint(&keys->serverN, &keys->serverNLength) &&
           reader->GetUint32(&hostBits) && reader->GetMpint(&keys->hostE, &keys->hostELength) &&
           reader->GetMpint(&keys->hostN, &keys->hostNLength) && reader->GetUint32(&flags) &&
           reader->GetUint32(&keys->cipherMask) && reader->GetUint32(&keys->authMask);
}

// The number without its leading zero bytes, as the server hashes it.
static const BYTE* Significant(const BYTE* bytes, int* length)
{
    // A 129-byte modulus 00 C1 ... is hashed as the 128 bytes from C1 on. Hashing the zero as well
    // would give another session id than the server's.
    while (*length > 0 && bytes[0] == 0) {
        bytes++;
        (*length)--;
    }
    return bytes;
}

// Takes the connection from clear text to encrypted. The host key is checked before a session key
// is even made, and the session id is the MD5 of host modulus, server modulus and cookie. The
// server's success message is the first packet opened with the new cipher.
int CSsh1Session::ExchangeKeys()
{
    if (!ExpectPacket(SSH1_SMSG_PUBLIC_KEY)) {
        if (!IsClosed())
            Disconnect("The server sent no public keys.", SSHEV_ERROR);
        return 0;
    }
    Ssh1PublicKeys keys;
    CSsh1PacketReader reader(m_pPayload, m_nPayloadLength);
    if (!ReadPublicKeys(&reader, &keys)) {
        Disconnect("The server's public-key message is damaged.", SSHEV_ERROR);
        return 0;
    }
    if (!CheckHostKey(keys.hostE, keys.hostELength, keys.hostN, keys.hostNLength))
        return 0;
    int hostLength = keys.hostNLength, serverLength = keys.serverNLength;
    const BYTE* hostN = Significant(keys.hostN, &hostLength);
    const BYTE* serverN = Significant(keys.serverN, &serverLength);
    Md5OfThree(m_sessionId, hostN, hostLength, serverN, serverLength, keys.cookie, 8);
    rsa_st* hostKey = Ssh1RsaFromPublic(keys.hostN, keys.hostNLength, keys.hostE,
                                        keys.hostELength);
    rsa_st* serverKey = Ssh1RsaFromPublic(keys.serverN, keys.serverNLength, keys.serverE,
                                          keys.serverELength);
    // Noted now because both keys are freed before ConfirmKeySizes needs the figures.
    int hostBits = Ssh1RsaBits(hostKey), serverBits = Ssh1RsaBits(serverKey);
    int cipher = ChooseCipher(keys.cipherMask);
    FilterAuthMethods(keys.authMask);
    BYTE cookie[8];
    memcpy(cookie, keys.cookie, 8);
    int ok = 0;
    if (!hostKey || !serverKey)
        Disconnect("The server's public keys cannot be used.", SSHEV_ERROR);
    else if (!cipher)
        Disconnect("The server supports none of the preferred ciphers.", SSHEV_ERROR);
    else
        ok = SealAndSendSessionKey(hostKey, serverKey, cookie, cipher);
    // Reached by each branch above, so the keys are freed whether or not the session key was sent.
    Ssh1RsaFree(hostKey);
    Ssh1RsaFree(serverKey);
    if (!ok)
        return 0;
    if (!ExpectPacket(SSH1_SMSG_SUCCESS)) {
        if (!IsClosed())
            Disconnect("The server refused the session key.", SSHEV_ERROR);
        return 0;
    }
    return ConfirmKeySizes(hostBits, serverBits);
}

// The first preferred cipher the server supports; 0 for none.
int CSsh1Session::ChooseCipher(unsigned int mask)
{
    for (int slot = 0; slot < 3; slot++) {
        int number = m_prefs.cipher[slot];
        if (number == 0 || number == SSH_METHOD_LIST_END)
            break;
        // Bit n of the mask stands for cipher n. With preferences 6, 3, 2 and mask 0x0C, 6 fails
        // and 3 is chosen, as 0x0C >> 3 is 1. The test for 32 keeps the shift defined.
        if (number < 32 && (mask >> number) & 1) {
            m_prefs.cipher[0] = (BYTE)number;
            return number;
        }
    }
    return 0;
}

void CSsh1Session::FilterAuthMethods(unsigned int mask)
{
    for (int slot = 0; slot < 2; slot++) {
        int number = m_prefs.auth[slot];
        if (number == 0)
            break;
        // A refused method becomes 0 in its own slot and the other is not moved up: preferences 3,
        // 2 with mask 0x04 end as 0, 2.
        if (number >= 32 || !((mask >> number) & 1))
            m_prefs.auth[slot] = 0;
    }
}

// Makes the session key, sends it sealed with both RSA keys and switches the codec to the chosen
// cipher. The packet itself still goes out in the clear; everything after it, in both directions,
// is encrypted.
int CSsh1Session::SealAndSendSessionKey(rsa_st* hostKey, rsa_st* serverKey,
                                        const BYTE* cookie, int cipher)
{
    BYTE sessionKey[32];
    // The outer encryption uses the larger key, so the sealed result has that key's size.
    int size = Ssh1RsaBytes(hostKey) > Ssh1RsaBytes(serverKey) ? Ssh1RsaBytes(hostKey)
                                                                : Ssh1RsaBytes(serverKey);
    BYTE* sealed = new BYTE[size > 0 ? size : 1];
    int n = -1;
    if (sealed && Ssh1RandomBytes(sessionKey, sizeof sessionKey))
        n = Ssh1SealSessionKey(sessionKey, m_sessionId, hostKey, serverKey, sealed, size);
    int ok = 0;
    // One test covers a failed random generator and keys that cannot nest, since n is then still
    // or again -1.
    if (n != size) {
        Disconnect("The server's host and server keys cannot carry the session key.",
                   SSHEV_ERROR);
    } else {
        // The count says the whole buffer, as servers expect it.
        ok = SendPacket(SSH1_CMSG_SESSION_KEY, [&](CSsh1PacketBuffer* packet) {
            packet->PutByte(cipher);
            packet->PutBytes(cookie, 8);
            // With the count given, PutMpint keeps leading zero bytes: a 128-byte result is sent
            // as 1024 bits even if it begins with 00.
            packet->PutMpint(sealed, size, size * 8);
            // Protocol flags, none set.
            packet->PutUint32(0);
        });
        // The lock keeps another thread from sealing a packet while the cipher is half set up;
        // CipherOn comes last for the same reason.
        EnterCriticalSection(&m_sendLock);
        int keyed = ok && m_pCodec->Cipher()->Setup(cipher, sessionKey, sizeof sessionKey);
        if (keyed)
            m_pCodec->CipherOn();
        LeaveCriticalSection(&m_sendLock);
        if (ok && !keyed) {
            // Fail and not Disconnect: the server has the session key and now expects encrypted
            // packets, so a message in the clear could not be read.
            Fail("The cipher cannot be set up.");
            ok = 0;
        }
        m_nCipher = keyed ? cipher : 0;
    }
    SshWipe(sessionKey, sizeof sessionKey);
    delete[] sealed;
    return ok;
}

int CSsh1Session::ConfirmKeySizes(int hostBits, int serverBits)
{
    // Both keys must reach 512 bits to pass without a question: 1024 and 511 still asks.
    if (hostBits >= 512 && serverBits >= 512)
        return 1;
    CAnsiBuffer text = {};
    FormatText(&text,
               "> Host Key Size: %d bits\n> Server Key Size: %d bits\n\nThe recommended size of "
               "the host key is 1024 bits, and 768 bits for the server key. The minimum size "
               "is 512 bits for the smaller key.\n\nAre you sure you want to continue "
               "connecting?\n",
               hostBits, serverBits);
    // IDNO is preset, so a question nobody answers counts as a refusal.
    if (ShowMessageBox(text.text, " Confirm :: SSH1 Server Host Authentication",
                       MB_YESNO | MB_ICONEXCLAMATION, IDNO) == IDYES)
        return 1;
    FormatText(&text,
               "Too small server/host key (Host Key Size: %d bits, Server Key Size: %d bits).",
               hostBits, serverBits);
    // The user has just made this choice, so -1 leaves out the error event.
    Disconnect(text.text, -1);
    return 0;
}

// Returns 1 for a key already recorded for this address or one the user accepts now. Every other
// outcome disconnects and returns 0.
int CSsh1Session::CheckHostKey(const BYTE* exponent, int exponentLength, const BYTE* modulus,
                               int modulusLength)
{
    Ssh1HostKey key = { exponent, exponentLength, modulus, modulusLength };
    WCHAR path[SSH_KEY_PATH_SIZE];
    GetSshKeyFolder(path);
    CAnsiBuffer address = {};
    SendEvent(SSHEV_GET_HOST_ADDRESS, (LPARAM)&address);
    // Without an address the answer could not be stored against it.
    if (NumberBits(exponent, exponentLength) == 0 || NumberBits(modulus, modulusLength) == 0 ||
        !path[0] || lstrlenW(path) + 11 >= SSH_KEY_PATH_SIZE || !address.text ||
        !address.text[0]) {
        Disconnect(kHostKeyFailed, SSHEV_ERROR);
        return 0;
    }
    lstrcatW(path, L"known_hosts");
    char fingerprint[48];
    Ssh1HostKeyFingerprint(fingerprint, &key);
    switch (LookupSsh1KnownHost(&key, address.text, path)) {
    case KNOWN_HOST_MATCH:
        return 1;
    case KNOWN_HOST_NONE:
        if (!ConfirmNewHostKey(m_hOwner, " Confirm :: SSH1", address.text, "ssh-rsa1",
                               fingerprint))
            break;
        // A failed write does not undo the user's consent: the session goes on, but the key will
        // be unknown again next time.
        if (!AppendSsh1KnownHost(&key, address.text, path))
            ReportKnownHostsWriteFailure(m_hOwner);
        return 1;
    default:
        // The recorded key stays: only the known-hosts manager replaces it.
        Disconnect(kHostKeyFailed, SSHEV_ERROR);
        WarnChangedHostKey(m_hOwner, "ssh-rsa1", fingerprint);
        return 0;
    }
    Disconnect(kHostKeyFailed, SSHEV_ERROR);
    return 0;
}

// A refusal by the server is no error: it is logged and the session goes on uncompressed with
// result 1. Only a closed session or streams that cannot be started give 0.
int CSsh1Session::RequestCompression()
{
    // Levels end at 9, so a preference of 12 is sent as 9.
    int level = m_prefs.compressionLevel > 9 ? 9 : m_prefs.compressionLevel;
    if (!SendPacket(SSH1_CMSG_REQUEST_COMPRESSION,
                    [&](CSsh1PacketBuffer* packet) { packet->PutUint32(level); }))
        return 0;
    if (!ExpectPacket(SSH1_SMSG_SUCCESS)) {
        if (IsClosed())
            return 0;
        SendSshText(m_hOwner, SSHEV_LOG, "Packet compression is disabled by the server.");
        return 1;
    }
    // Both streams start behind the server's answer, before anything else
    // is sent.
    EnterCriticalSection(&m_sendLock);
    int started = m_pCodec->StartCompression(level);
    LeaveCriticalSection(&m_sendLock);
    if (!started)
        Disconnect("Packet compression cannot be started.", SSHEV_ERROR);
    return started;
}

int CSsh1Session::RequestPty()
{
    CTerminalRequest terminal;
    // The owner fills in the terminal type and size before the event returns.
    SendEvent(SSHEV_TERMINAL_INFO, (LPARAM)&terminal);
    const char* type = terminal.terminalType.text ? terminal.terminalType.text : "";
    if (!SendPacket(SSH1_CMSG_REQUEST_PTY, [&](CSsh1PacketBuffer* packet) {
            packet->PutString(type, lstrlenA(type));
            packet->PutUint32(terminal.rows);
            packet->PutUint32(terminal.columns);
            packet->PutUint32(terminal.width);
            packet->PutUint32(terminal.height);
            // The list of terminal modes, empty but for its end mark.
            packet->PutByte(0);
        }))
        return 0;
    return ExpectPacket(SSH1_SMSG_SUCCESS);
}

// Reads until the server ends the session or the connection fails. The protocol has no answer to
// the shell request, so output is taken from the next packet on. Message types without a case,
// ignore and debug among them, are dropped.
void CSsh1Session::RunShell()
{
    if (!SendBare(SSH1_CMSG_EXEC_SHELL))
        return;
    // Set before the events, so that a handler of SSHEV_SHELL_READY can already use SendData.
    InterlockedExchange(&m_bShellRunning, 1);
    SendEvent(SSHEV_SHELL_READY, 0);
    SendEvent(SSHEV_SESSION_STARTED, 1);
    while (ReadPacket()) {
        CSsh1PacketReader reader(m_pPayload, m_nPayloadLength);
        const unsigned char* data = NULL;
        int length = 0;
        switch (m_nType) {
        case SSH1_SMSG_STDOUT_DATA:
        case SSH1_SMSG_STDERR_DATA:
            // The data is not copied for the callback and lies in memory the next packet
            // overwrites, so the callback must use or copy it before it returns.
            if (reader.GetString(&data, &length) && length > 0 && m_pfnData)
                m_pfnData(data, length, m_pCallbackArg);
            break;
        case SSH1_MSG_DISCONNECT:
            // The server's reason is shown as if it were terminal output, with no error event.
            if (reader.GetString(&data, &length) && length > 0 && m_pfnData)
                m_pfnData(data, length, m_pCallbackArg);
            InterlockedExchange(&m_bClosed, 1);
            return;
        case SSH1_SMSG_EXITSTATUS:
            // Has to be sent before the session is marked closed, or SendPacket would drop it. The
            // exit status itself is not read.
            SendBare(SSH1_CMSG_EXIT_CONFIRMATION);
            InterlockedExchange(&m_bClosed, 1);
            return;
        }
    }
}
