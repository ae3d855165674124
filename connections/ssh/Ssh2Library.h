// One libssh2 session behind a small C-style interface of our own, so that
// the Windows side never sees libssh2 or OpenSSL and this side never sees
// Windows: the socket is reached through the hooks. Every call is
// non-blocking: SSH2LIB_AGAIN asks the caller to wait for the socket in the
// directions of Ssh2LibBlockDirections and to make the same call again.
// One thread at a time may be inside the calls of one session.
#pragma once
#include <cstddef>

struct Ssh2Lib;

// Results; any other negative value is a failure.
const int SSH2LIB_OK = 0;
const int SSH2LIB_AGAIN = -37;
const int SSH2LIB_PASSWORD_EXPIRED = -15;

// Results of the receive and send hooks besides byte counts (0 = the peer
// closed the connection).
const long SSH2IO_AGAIN = -1;
const long SSH2IO_FAILED = -2;

// Directions of Ssh2LibBlockDirections.
const int SSH2LIB_WAIT_READ = 1;
const int SSH2LIB_WAIT_WRITE = 2;

// The library's method kinds of Ssh2LibSetMethods.
enum Ssh2LibMethodType
{
    SSH2LIB_METHOD_KEX = 0,
    SSH2LIB_METHOD_HOSTKEY = 1,
    SSH2LIB_METHOD_CRYPT_CS = 2,
    SSH2LIB_METHOD_CRYPT_SC = 3,
    SSH2LIB_METHOD_MAC_CS = 4,
    SSH2LIB_METHOD_MAC_SC = 5,
    SSH2LIB_METHOD_COMP_CS = 6,
    SSH2LIB_METHOD_COMP_SC = 7,
};

// One keyboard-interactive prompt of a request of count prompts (step is
// 1-based); the texts are not zero-terminated.
struct Ssh2KbdPrompt
{
    const char* name;
    int nameLength;
    const char* instruction;
    int instructionLength;
    const char* text;
    int length;
    int echo;
    int step;
    int count;
};

// The answer hooks hand back text allocated with Ssh2LibAlloc, which the
// library wipes and frees; they return 0, or -1 when the user cancelled.
struct Ssh2LibHooks
{
    void* context;
    long (*receive)(void* context, void* buffer, size_t size);
    long (*send)(void* context, const void* buffer, size_t size);
    int (*newPassword)(void* context, Ssh2Lib* lib, char** text, int* length);
    int (*kbdAnswer)(void* context, Ssh2Lib* lib, const Ssh2KbdPrompt* prompt, char** text,
                     int* length);
};

// Starts the library and the cryptography providers once per process.
int Ssh2LibGlobalInit();

Ssh2Lib* Ssh2LibCreate(const Ssh2LibHooks* hooks);
// SSH2LIB_AGAIN while the library still has bytes to send.
int Ssh2LibFree(Ssh2Lib* lib);

void* Ssh2LibAlloc(Ssh2Lib* lib, size_t size);
int Ssh2LibSetMethods(Ssh2Lib* lib, int type, const char* list);

// The identification lines the connection driver has exchanged already:
// the library hashes them and sends no line of its own. The bytes that
// followed the server's line are handed to the library before any new
// ones; with lineFeedPending an LF that arrives first ends that line.
int Ssh2LibSetLines(Ssh2Lib* lib, const char* clientLine, const char* serverLine,
                    const unsigned char* pending, size_t pendingLength, int lineFeedPending);
int Ssh2LibReplayPending(Ssh2Lib* lib);

int Ssh2LibHandshake(Ssh2Lib* lib);
int Ssh2LibBlockDirections(Ssh2Lib* lib);
// True once the peer closed, a send or receive failed, or a disconnect
// message went either way.
int Ssh2LibTransportDown(Ssh2Lib* lib);
// The library's last error code and message (empty when none).
int Ssh2LibLastError(Ssh2Lib* lib, const char** message);

// The server's host-key blob (owned by the library) and its length.
const unsigned char* Ssh2LibHostKey(Ssh2Lib* lib, size_t* length);

// *list is the library's own text (valid until the next call), NULL when
// the server let the user in without authentication.
int Ssh2LibAuthList(Ssh2Lib* lib, const char* user, const char** list);
int Ssh2LibAuthenticated(Ssh2Lib* lib);
int Ssh2LibPassword(Ssh2Lib* lib, const char* user, const char* password, int passwordLength);
int Ssh2LibKeyboardInteractive(Ssh2Lib* lib, const char* user);
// True once an answer hook returned -1: the server then got empty answers
// for the rest of that request.
int Ssh2LibKbdCancelled(Ssh2Lib* lib);
int Ssh2LibPublicKey(Ssh2Lib* lib, const char* user, const char* publicKey,
                     size_t publicKeyLength, const char* privateKey, size_t privateKeyLength);
// The library reads host-based keys from files only: they go to private
// temporary files that are removed as soon as the library has read them.
int Ssh2LibHostBased(Ssh2Lib* lib, const char* user, const char* publicKey,
                     size_t publicKeyLength, const char* privateKey, size_t privateKeyLength,
                     const char* localHost);

int Ssh2LibOpenChannel(Ssh2Lib* lib);
int Ssh2LibHasChannel(Ssh2Lib* lib);
int Ssh2LibRequestPty(Ssh2Lib* lib, const char* terminalType, int columns, int rows,
                      int width, int height);
int Ssh2LibStartShell(Ssh2Lib* lib);
// Channel data, stderr merged in: bytes read, 0 at the channel's end.
long Ssh2LibRead(Ssh2Lib* lib, void* buffer, size_t size);
long Ssh2LibWrite(Ssh2Lib* lib, const void* data, size_t length);
int Ssh2LibWindowChange(Ssh2Lib* lib, int columns, int rows, int width, int height);
int Ssh2LibCloseChannel(Ssh2Lib* lib);
int Ssh2LibFreeChannel(Ssh2Lib* lib);
int Ssh2LibDisconnect(Ssh2Lib* lib, const char* text);

// Negotiated method names of one type (server to client or the reverse),
// and the server's identification line; NULL when unknown.
const char* Ssh2LibMethod(Ssh2Lib* lib, int type);
const char* Ssh2LibServerLine(Ssh2Lib* lib);
