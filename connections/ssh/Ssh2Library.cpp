/*
 * Wraps libssh2 behind plain functions, so that callers need neither its header nor its types. A
 * session is created, given both identification lines through Ssh2LibSetLines, taken through the
 * handshake and authentication, and then carries one channel. It runs without blocking: a call
 * that returns SSH2LIB_AGAIN has to be repeated once the socket is ready. Network bytes pass
 * through Receive and Send, which use the caller's hooks and note in transportDown when the
 * connection has ended. The library's memory comes from the wiping allocator below.
 */
#include "connections/ssh/Ssh2Library.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <libssh2.h>
#include "connections/ssh/SshCrypto.h"

static_assert(sizeof(libssh2_socket_t) == sizeof(int), "libssh2 built for POSIX sockets");
// Result codes, directions and method types pass through the wrappers unconverted, so the
// constants of both headers must have equal values. A difference stops the build here.
static_assert(LIBSSH2_ERROR_EAGAIN == SSH2LIB_AGAIN, "SSH2LIB_AGAIN");
static_assert(LIBSSH2_ERROR_PASSWORD_EXPIRED == SSH2LIB_PASSWORD_EXPIRED,
              "SSH2LIB_PASSWORD_EXPIRED");
static_assert(LIBSSH2_SESSION_BLOCK_INBOUND == SSH2LIB_WAIT_READ &&
              LIBSSH2_SESSION_BLOCK_OUTBOUND == SSH2LIB_WAIT_WRITE, "directions");
static_assert(LIBSSH2_METHOD_KEX == SSH2LIB_METHOD_KEX &&
              LIBSSH2_METHOD_HOSTKEY == SSH2LIB_METHOD_HOSTKEY &&
              LIBSSH2_METHOD_CRYPT_CS == SSH2LIB_METHOD_CRYPT_CS &&
              LIBSSH2_METHOD_CRYPT_SC == SSH2LIB_METHOD_CRYPT_SC &&
              LIBSSH2_METHOD_MAC_CS == SSH2LIB_METHOD_MAC_CS &&
              LIBSSH2_METHOD_MAC_SC == SSH2LIB_METHOD_MAC_SC &&
              LIBSSH2_METHOD_COMP_CS == SSH2LIB_METHOD_COMP_CS &&
              LIBSSH2_METHOD_COMP_SC == SSH2LIB_METHOD_COMP_SC, "method types");

struct Ssh2Lib
{
    LIBSSH2_SESSION* session;
    // NULL while no channel is open. Functions that read, write or configure the channel pass it
    // on unchecked, so Ssh2LibHasChannel has to be true before they are called.
    LIBSSH2_CHANNEL* channel;
    Ssh2LibHooks hooks;
    // The library sets flags on the descriptor it is given; it reads and
    // writes only through the hooks, so it gets a harmless one.
    int handshakeFd;
    // Bytes that were received before the library took over. Receive hands out those from replayAt
    // up to replayLength before it asks the hook for more.
    unsigned char* replay;
    size_t replayLength;
    size_t replayAt;
    int lineFeedPending;
    int sentAnything;
    int transportDown;
    int kbdCancelled;
    int hostBasedPending;
    char hostBasedPaths[2][PATH_MAX];
};

// The library passes the address of its user pointer, which Ssh2LibCreate has set to the Ssh2Lib.
static Ssh2Lib* LibOf(void** abstract)
{
    return (Ssh2Lib*)*abstract;
}

// Every block the library frees is wiped first: it holds passwords,
// keyboard-interactive answers, key material and decrypted packets.
static const size_t kAllocHeader = 16;

static LIBSSH2_ALLOC_FUNC(WipingAlloc)
{
    (void)abstract;
    unsigned char* block = (unsigned char*)malloc(count + kAllocHeader);
    if (!block)
        return NULL;
    // The size is kept in front of the block, because the free callback gets just the pointer but
    // must know how much to wipe. The header takes 16 bytes so that the pointer handed out stays
    // aligned.
    memcpy(block, &count, sizeof count);
    return block + kAllocHeader;
}

static size_t BlockSize(void* ptr)
{
    size_t count;
    memcpy(&count, (unsigned char*)ptr - kAllocHeader, sizeof count);
    return count;
}

static LIBSSH2_FREE_FUNC(WipingFree)
{
    (void)abstract;
    if (!ptr)
        return;
    SshWipe(ptr, BlockSize(ptr));
    free((unsigned char*)ptr - kAllocHeader);
}

// Does not use realloc, which could move the data and release the old place unwiped. If the new
// block cannot be had, the old one stays valid, as the library expects.
static LIBSSH2_REALLOC_FUNC(WipingRealloc)
{
    if (!ptr)
        return WipingAlloc(count, abstract);
    void* fresh = WipingAlloc(count, abstract);
    if (!fresh)
        return NULL;
    size_t old = BlockSize(ptr);
    // Copies the smaller size: growing from 32 to 64 bytes copies 32, shrinking from 64 to 32 also
    // copies 32.
    memcpy(fresh, ptr, old < count ? old : count);
    WipingFree(ptr, abstract);
    return fresh;
}

// Returns a byte count, 0 at the end of the stream or a negative errno value, as the library
// expects from its receive callback.
static LIBSSH2_RECV_FUNC(Receive)
{
    (void)socket;
    (void)flags;
    Ssh2Lib* lib = LibOf(abstract);
    if (lib->replayAt < lib->replayLength) {
        size_t n = lib->replayLength - lib->replayAt;
        if (n > length)
            n = length;
        memcpy(buffer, lib->replay + lib->replayAt, n);
        lib->replayAt += n;
        return (ssize_t)n;
    }
    long n = lib->hooks.receive(lib->hooks.context, buffer, length);
    // The server's last line ended in a CR whose LF had not arrived yet. The replay already holds
    // a full line end, so a late LF would be taken for the start of the first packet.
    if (n > 0 && lib->lineFeedPending) {
        lib->lineFeedPending = 0;
        if (((char*)buffer)[0] == '\n') {
            memmove(buffer, (char*)buffer + 1, (size_t)n - 1);
            // When the LF was the sole byte received, the answer is "again", since a 0 would tell
            // the library that the connection has ended.
            if (--n == 0)
                return -EAGAIN;
        }
    }
    if (n > 0)
        return n;
    if (n == SSH2IO_AGAIN)
        return -EAGAIN;
    lib->transportDown = 1;
    return n == 0 ? 0 : -ECONNRESET;
}

// The driver has sent our identification line already; the library's own
// (its first send, ended by CR LF) must not reach the server.
static LIBSSH2_SEND_FUNC(Send)
{
    (void)socket;
    (void)flags;
    Ssh2Lib* lib = LibOf(abstract);
    // Claims the whole line as sent, so that the library goes on to the key exchange. sentAnything
    // confines this to the first send; later data that happens to begin with the same four bytes
    // goes out normally.
    if (!lib->sentAnything && length >= 4 && memcmp(buffer, "SSH-", 4) == 0) {
        lib->sentAnything = 1;
        return (ssize_t)length;
    }
    lib->sentAnything = 1;
    long n = lib->hooks.send(lib->hooks.context, buffer, length);
    if (n > 0)
        return n;
    if (n == SSH2IO_AGAIN)
        return -EAGAIN;
    lib->transportDown = 1;
    return -ECONNRESET;
}

static LIBSSH2_DISCONNECT_FUNC(PeerDisconnected)
{
    (void)session;
    (void)reason;
    (void)message;
    (void)message_len;
    (void)language;
    (void)language_len;
    LibOf(abstract)->transportDown = 1;
}

static int InitOnce()
{
    SshCryptoInit();
    return libssh2_init(0) == 0;
}

int Ssh2LibGlobalInit()
{
    // The static makes the initialisation run once per process, also when threads arrive together.
    // A failure is remembered too and is not tried again.
    static const int started = InitOnce();
    return started;
}

// Does not free the library session, which has to be gone already because its callbacks still use
// lib.
static void Release(Ssh2Lib* lib)
{
    if (lib->handshakeFd >= 0)
        close(lib->handshakeFd);
    free(lib->replay);
    free(lib);
}

Ssh2Lib* Ssh2LibCreate(const Ssh2LibHooks* hooks)
{
    if (!Ssh2LibGlobalInit())
        return NULL;
    // Zeroed memory is the starting state: no channel, no replay, nothing sent and the transport
    // up.
    Ssh2Lib* lib = (Ssh2Lib*)calloc(1, sizeof *lib);
    if (!lib)
        return NULL;
    lib->hooks = *hooks;
    lib->handshakeFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    lib->session = libssh2_session_init_ex(WipingAlloc, WipingFree, WipingRealloc, lib);
    if (lib->handshakeFd < 0 || !lib->session) {
        if (lib->session)
            libssh2_session_free(lib->session);
        Release(lib);
        return NULL;
    }
    // From here on calls return "again" instead of waiting, so the caller can do its own waiting.
    libssh2_session_set_blocking(lib->session, 0);
    // Without this flag the library offers no compression at all.
    libssh2_session_flag(lib->session, LIBSSH2_FLAG_COMPRESS, 1);
    libssh2_session_callback_set(lib->session, LIBSSH2_CALLBACK_RECV, (void*)Receive);
    libssh2_session_callback_set(lib->session, LIBSSH2_CALLBACK_SEND, (void*)Send);
    libssh2_session_callback_set(lib->session, LIBSSH2_CALLBACK_DISCONNECT,
                                 (void*)PeerDisconnected);
    return lib;
}

// On SSH2LIB_AGAIN nothing has been released and the call must be repeated. After any other result
// lib is gone.
int Ssh2LibFree(Ssh2Lib* lib)
{
    int rc = libssh2_session_free(lib->session);
    if (rc == LIBSSH2_ERROR_EAGAIN)
        return SSH2LIB_AGAIN;
    Release(lib);
    return SSH2LIB_OK;
}

// For answers that the library will free itself. They need the size header of WipingAlloc, so a
// block from plain malloc must not be handed over.
void* Ssh2LibAlloc(Ssh2Lib* lib, size_t size)
{
    (void)lib;
    return WipingAlloc(size, NULL);
}

int Ssh2LibSetMethods(Ssh2Lib* lib, int type, const char* list)
{
    return libssh2_session_method_pref(lib->session, type, list);
}

// Call this before the handshake. clientLine must equal the line already sent to the server,
// because both identification lines enter the exchange hash, and a difference would make the key
// exchange fail.
int Ssh2LibSetLines(Ssh2Lib* lib, const char* clientLine, const char* serverLine,
                    const unsigned char* pending, size_t pendingLength, int lineFeedPending)
{
    size_t lineLength = strlen(serverLine);
    free(lib->replay);
    lib->replay = (unsigned char*)malloc(lineLength + 2 + pendingLength);
    if (!lib->replay)
        return -1;
    // The library reads the server's line itself, up to its LF.
    memcpy(lib->replay, serverLine, lineLength);
    // The line arrives here without its end, so one is added. A line of 20 characters with 5
    // pending bytes gives a replay of 27 bytes.
    memcpy(lib->replay + lineLength, "\r\n", 2);
    if (pendingLength)
        memcpy(lib->replay + lineLength + 2, pending, pendingLength);
    lib->replayLength = lineLength + 2 + pendingLength;
    lib->replayAt = 0;
    // If bytes are pending, the first of them has already shown whether an LF followed the CR, so
    // there is nothing left to wait for.
    lib->lineFeedPending = lineFeedPending && pendingLength == 0;
    return libssh2_session_banner_set(lib->session, clientLine) == 0 ? SSH2LIB_OK : -1;
}

// While this is true the caller should not wait for the socket: these bytes are already here and
// will not make it readable.
int Ssh2LibReplayPending(Ssh2Lib* lib)
{
    return lib->replayAt < lib->replayLength;
}

int Ssh2LibHandshake(Ssh2Lib* lib)
{
    return libssh2_session_handshake(lib->session, lib->handshakeFd);
}

// Tells after SSH2LIB_AGAIN which way the library is blocked, as a combination of
// SSH2LIB_WAIT_READ and SSH2LIB_WAIT_WRITE.
int Ssh2LibBlockDirections(Ssh2Lib* lib)
{
    return libssh2_session_block_directions(lib->session);
}

int Ssh2LibTransportDown(Ssh2Lib* lib)
{
    return lib->transportDown;
}

int Ssh2LibLastError(Ssh2Lib* lib, const char** message)
{
    char* text = NULL;
    int length = 0;
    // The final 0 asks for no copy: the text stays the library's, and the caller must neither free
    // it nor keep it.
    int code = libssh2_session_last_error(lib->session, &text, &length, 0);
    *message = text && length > 0 ? text : "";
    return code;
}

const unsigned char* Ssh2LibHostKey(Ssh2Lib* lib, size_t* length)
{
    int type = 0;
    *length = 0;
    return (const unsigned char*)libssh2_session_hostkey(lib->session, length, &type);
}

// A NULL result of the library means "again" when its last error says so.
static int PendingOrFailed(Ssh2Lib* lib)
{
    int code = libssh2_session_last_errno(lib->session);
    // A failure without an error code becomes -1, so it cannot be mistaken for success.
    return code == LIBSSH2_ERROR_EAGAIN ? SSH2LIB_AGAIN : (code ? code : -1);
}

int Ssh2LibAuthList(Ssh2Lib* lib, const char* user, const char** list)
{
    *list = libssh2_userauth_list(lib->session, user, (unsigned)strlen(user));
    // A NULL list is no failure when the server has let the user in without any method. The caller
    // then gets SSH2LIB_OK with *list NULL and has to ask Ssh2LibAuthenticated.
    if (*list || libssh2_userauth_authenticated(lib->session))
        return SSH2LIB_OK;
    return PendingOrFailed(lib);
}

int Ssh2LibAuthenticated(Ssh2Lib* lib)
{
    return libssh2_userauth_authenticated(lib->session);
}

static LIBSSH2_PASSWD_CHANGEREQ_FUNC(PasswordChange)
{
    (void)session;
    Ssh2Lib* lib = LibOf(abstract);
    *newpw = NULL;
    *newpw_len = 0;
    char* text = NULL;
    int length = 0;
    // The library takes over the block and frees it through WipingFree. If the hook fails, the new
    // password stays NULL.
    if (lib->hooks.newPassword(lib->hooks.context, lib, &text, &length) == 0) {
        *newpw = text;
        *newpw_len = length;
    }
}

int Ssh2LibPassword(Ssh2Lib* lib, const char* user, const char* password, int passwordLength)
{
    return libssh2_userauth_password_ex(lib->session, user, (unsigned)strlen(user), password,
                                        (unsigned)passwordLength, PasswordChange);
}

static LIBSSH2_USERAUTH_KBDINT_RESPONSE_FUNC(AnswerPrompts)
{
    Ssh2Lib* lib = LibOf(abstract);
    // The loop runs to the end even after a cancel, because the library reads all the responses
    // and each needs a defined value. After a cancel no more questions are asked, and the
    // remaining answers stay empty.
    for (int i = 0; i < num_prompts; i++) {
        responses[i].text = NULL;
        responses[i].length = 0;
        if (lib->kbdCancelled)
            continue;
        Ssh2KbdPrompt prompt = { name, name_len, instruction, instruction_len,
                                 prompts[i].text, (int)prompts[i].length, prompts[i].echo,
                                 i + 1, num_prompts };
        char* text = NULL;
        int length = 0;
        if (lib->hooks.kbdAnswer(lib->hooks.context, lib, &prompt, &text, &length) != 0) {
            lib->kbdCancelled = 1;
            continue;
        }
        responses[i].text = text;
        responses[i].length = (unsigned)length;
    }
}

int Ssh2LibKeyboardInteractive(Ssh2Lib* lib, const char* user)
{
    return libssh2_userauth_keyboard_interactive_ex(lib->session, user, (unsigned)strlen(user),
                                                    AnswerPrompts);
}

// Stays set for the rest of the session, so the caller can tell a cancelled dialogue from a
// rejected one and stop asking.
int Ssh2LibKbdCancelled(Ssh2Lib* lib)
{
    return lib->kbdCancelled;
}

int Ssh2LibPublicKey(Ssh2Lib* lib, const char* user, const char* publicKey,
                     size_t publicKeyLength, const char* privateKey, size_t privateKeyLength)
{
    return libssh2_userauth_publickey_frommemory(lib->session, user, strlen(user), publicKey,
                                                 publicKeyLength, privateKey, privateKeyLength,
                                                 "");
}

// A file only we can read (mkstemp makes it mode 0600).
static int WriteTempFile(const char* data, size_t length, char* path)
{
    const char* folder = getenv("TMPDIR");
    // The name added below takes 18 characters and a NUL, so the 32 kept free are enough. A longer
    // folder is replaced by /tmp.
    if (!folder || !*folder || strlen(folder) > PATH_MAX - 32)
        folder = "/tmp";
    snprintf(path, PATH_MAX, "%s/vexaro-key-XXXXXX", folder);
    // mkstemp replaces the X characters in path, so the caller gets the real file name back
    // through its own buffer.
    int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    size_t done = 0;
    // write may take less than it was given, so the loop goes on behind the bytes already written.
    while (done < length) {
        ssize_t n = write(fd, data + done, length - done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    if (done == length)
        return 1;
    unlink(path);
    return 0;
}

static void RemoveTempFile(char* path, size_t length)
{
    // Overwritten first: the block may hold a private key.
    int fd = open(path, O_WRONLY);
    if (fd >= 0) {
        char zeros[512] = {};
        // Works in whole blocks of 512, so a file of 1700 bytes gets four writes and 2048 zeros.
        for (size_t done = 0; done < length; done += sizeof zeros) {
            if (write(fd, zeros, sizeof zeros) <= 0)
                break;
        }
        close(fd);
    }
    unlink(path);
}

// The library call used here takes its keys from files, so both are written to temporary files for
// the first call and removed right after it.
int Ssh2LibHostBased(Ssh2Lib* lib, const char* user, const char* publicKey,
                     size_t publicKeyLength, const char* privateKey, size_t privateKeyLength,
                     const char* localHost)
{
    char* publicPath = lib->hostBasedPaths[0];
    char* privatePath = lib->hostBasedPaths[1];
    // A repeated call after "again" continues the same request. It must not write the files anew,
    // and it passes the same paths, which is why they are kept in lib.
    bool first = !lib->hostBasedPending;
    if (first) {
        if (!WriteTempFile(publicKey, publicKeyLength, publicPath))
            return -1;
        if (!WriteTempFile(privateKey, privateKeyLength, privatePath)) {
            unlink(publicPath);
            return -1;
        }
    }
    // The library reads both files in its first call only.
    int rc = libssh2_userauth_hostbased_fromfile_ex(
        lib->session, user, (unsigned)strlen(user), publicPath, privatePath, "", localHost,
        (unsigned)strlen(localHost), user, (unsigned)strlen(user));
    if (first) {
        RemoveTempFile(publicPath, publicKeyLength);
        RemoveTempFile(privatePath, privateKeyLength);
    }
    lib->hostBasedPending = rc == LIBSSH2_ERROR_EAGAIN;
    return rc;
}

// The window lets the server send 64 packets of 32768 bytes before it has to wait for more room.
static const unsigned kChannelWindow = 2 * 1024 * 1024;
static const unsigned kChannelPacket = 32768;

int Ssh2LibOpenChannel(Ssh2Lib* lib)
{
    // A 64 KiB window with 16 KiB packets halves what a loopback server can
    // send (measured with bench/sshfeed): the server gets room to run ahead.
    lib->channel = libssh2_channel_open_ex(lib->session, "session", 7, kChannelWindow,
                                           kChannelPacket, NULL, 0);
    if (!lib->channel)
        return PendingOrFailed(lib);
    // Error output is merged into the normal stream, since Ssh2LibRead reads stream 0 alone.
    libssh2_channel_handle_extended_data2(lib->channel, LIBSSH2_CHANNEL_EXTENDED_DATA_MERGE);
    return SSH2LIB_OK;
}

int Ssh2LibHasChannel(Ssh2Lib* lib)
{
    return lib->channel != NULL;
}

int Ssh2LibRequestPty(Ssh2Lib* lib, const char* terminalType, int columns, int rows,
                      int width, int height)
{
    return libssh2_channel_request_pty_ex(lib->channel, terminalType,
                                          (unsigned)strlen(terminalType), NULL, 0, columns,
                                          rows, width, height);
}

int Ssh2LibStartShell(Ssh2Lib* lib)
{
    return libssh2_channel_process_startup(lib->channel, "shell", 5, NULL, 0);
}

long Ssh2LibRead(Ssh2Lib* lib, void* buffer, size_t size)
{
    return (long)libssh2_channel_read_ex(lib->channel, 0, (char*)buffer, size);
}

// May accept fewer bytes than offered. The caller has to send the rest with another call.
long Ssh2LibWrite(Ssh2Lib* lib, const void* data, size_t length)
{
    return (long)libssh2_channel_write_ex(lib->channel, 0, (const char*)data, length);
}

int Ssh2LibWindowChange(Ssh2Lib* lib, int columns, int rows, int width, int height)
{
    return libssh2_channel_request_pty_size_ex(lib->channel, columns, rows, width, height);
}

int Ssh2LibCloseChannel(Ssh2Lib* lib)
{
    return libssh2_channel_close(lib->channel);
}

int Ssh2LibFreeChannel(Ssh2Lib* lib)
{
    int rc = libssh2_channel_free(lib->channel);
    // The pointer is kept on "again", because the call must be repeated with it. After any other
    // result, also an error, Ssh2LibHasChannel becomes false.
    if (rc != LIBSSH2_ERROR_EAGAIN)
        lib->channel = NULL;
    return rc;
}

int Ssh2LibDisconnect(Ssh2Lib* lib, const char* text)
{
    int rc = libssh2_session_disconnect_ex(lib->session, SSH_DISCONNECT_BY_APPLICATION,
                                           text ? text : "", "");
    // Once the message is out or has failed, the connection counts as down. On "again" it is still
    // to be sent, so the mark has to wait.
    if (rc != LIBSSH2_ERROR_EAGAIN)
        lib->transportDown = 1;
    return rc;
}

const char* Ssh2LibMethod(Ssh2Lib* lib, int type)
{
    return libssh2_session_methods(lib->session, type);
}

const char* Ssh2LibServerLine(Ssh2Lib* lib)
{
    return libssh2_session_banner_get(lib->session);
}
