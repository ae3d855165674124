// One SSH protocol 1.5 session on a socket whose identification lines the
// connection driver has exchanged: key exchange with the host-key check,
// password or RSA authentication, compression, a pseudo-terminal shell and
// its data into the terminal.
//
// Two threads enter it: the worker (Run) and the user-interface thread
// (SendData, SendWindowSize, Disconnect, AppendInfoText). One lock
// serialises the building and sending of packets, since the encrypt chain
// and the compression stream run on from packet to packet; the incoming
// side belongs to the worker. No lock is held while a message goes to the
// owner window or data to the terminal. Only the worker's driver closes
// the socket: a disconnect marks the session closed, and the worker's
// read, which waits in slices, notices it.
#pragma once
#include "platform/win32.h"
#include <functional>
#include "connections/ssh/SshEvents.h"
#include "connections/ssh/SshPrefs.h"

class CSsh1PacketBuffer;
class CSsh1PacketCodec;
struct rsa_st;

class CSsh1Session
{
public:
    CSsh1Session();
    ~CSsh1Session();

    // pending: bytes that followed the server's identification line.
    // 1 when a shell ran (however it ended).
    int Run(SOCKET socket, CAnsiBuffer* userSlot, CAnsiBuffer* passwordSlot,
            const BYTE* pending, int pendingLength, const Ssh1Prefs* prefs, HWND owner,
            SshDataCallback dataCallback, void* callbackArg);
    int SendData(const char* data, int length);
    int SendWindowSize(int columns, int rows, int widthPixels, int heightPixels);
    // eventCode above 0: the text is reported with that code afterwards.
    void Disconnect(const char* text, int eventCode);
    void AppendInfoText(CAnsiBuffer* text);

private:
    typedef std::function<void(CSsh1PacketBuffer* packet)> PacketFill;

    // Packets.
    int SendPacket(int type, const PacketFill& fill);
    // A packet without fields. Its callers keep no C++ object in their
    // frames, so that a fault's dispatch walks through them to the guard
    // of the run.
    int SendBare(int type);
    int ReceiveExact(BYTE* buffer, int n);
    int ReadPacket();
    int ExpectPacket(int type);
    void Fail(const char* text);

    // Steps of Run.
    int RunSession();
    int ExchangeKeys();
    int CheckHostKey(const BYTE* exponent, int exponentLength, const BYTE* modulus,
                     int modulusLength);
    int SealAndSendSessionKey(rsa_st* hostKey, rsa_st* serverKey, const BYTE* cookie,
                              int cipher);
    int ChooseCipher(unsigned int mask);
    void FilterAuthMethods(unsigned int mask);
    int ConfirmKeySizes(int hostBits, int serverBits);
    int Authenticate();
    int AuthPassword();
    int AuthRsa();
    int TryKeyFile(const WCHAR* publicPath, const WCHAR* privatePath);
    rsa_st* LoadPrivateKey(const WCHAR* path);
    int RequestCompression();
    int RequestPty();
    void RunShell();

    LRESULT SendEvent(int code, LPARAM argument);
    void Log(int code, const char* format, ...);
    int ShowMessageBox(const char* text, const char* caption, UINT style, int preset);
    BOOL IsClosed() const { return m_bClosed; }
    const char* UserName() const;

    HWND m_hOwner;
    SOCKET m_socket;
    CAnsiBuffer* m_pUserSlot;
    CAnsiBuffer* m_pPasswordSlot;
    Ssh1Prefs m_prefs;          // the key exchange leaves the usable choices
    SshDataCallback m_pfnData;
    void* m_pCallbackArg;
    const BYTE* m_pPending;
    int m_nPending;
    // Under Wine every socket call is a round trip: the worker reads in
    // large blocks and takes packets from here.
    BYTE* m_pReceived;
    int m_nReceivedStart;
    int m_nReceivedEnd;

    CRITICAL_SECTION m_sendLock;
    CSsh1PacketBuffer* m_pOutgoing;
    CSsh1PacketCodec* m_pCodec;
    volatile LONG m_bClosed;
    // Keys and window sizes belong to the shell: before it a server would
    // take them for a broken exchange.
    volatile LONG m_bShellRunning;

    BYTE* m_pIncoming;
    int m_nIncomingCapacity;
    int m_nType;                // of the last packet read, 0 when none
    const BYTE* m_pPayload;
    int m_nPayloadLength;

    BYTE m_sessionId[16];
    int m_nCipher;
};
