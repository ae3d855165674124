// A data call through a modem with the telephony line services: the line
// device chosen and configured, the number dialled and redialled while
// busy, progress printed into the terminal, and once connected the call's
// port read by a reader that feeds the terminal and answers the automatic
// login. The line callback, Start, Dial and Redial run on the thread that
// initialised the line services (the user-interface thread).
#pragma once
#include "platform/win32.h"
#include "connections/AutoLogin.h"
#include "connections/ModemLines.h"
#include "connections/PortLink.h"
#include "connections/SessionOutput.h"
#include "platform/tapi/Tapi.h"

class CTerminal;

const int MODEM_NUMBER_SIZE = 256;
const BYTE MODEM_MAX_DIAL_ATTEMPTS = 10;

class CModemSession
{
public:
    CModemSession(HWND owner, CTerminal* terminal, const AUTOLOGIN_PLACES* autoLogin);
    // Hangs up (posting SESTAT_CLOSED when the call was still up), tells the
    // owner with (SE_MODEM, -1) and waits for the reader.
    ~CModemSession();
    CModemSession(const CModemSession&) = delete;
    CModemSession& operator=(const CModemSession&) = delete;

    // TRUE when ready to dial; a failure has told the user and hung up
    // without notice. Not from a file: the New modem dialog chooses the
    // device and number, and gives the session flags and key map.
    BOOL Start(BOOL fromFile, DWORD deviceId, LPCWSTR phoneNumber, UINT codePage);
    void SelectDevice(DWORD remembered, DWORD count);
    void ApplySavedDeviceConfig();
    void Dial();
    void Redial();
    // Runs once across both threads; posts SESTAT_CLOSED with notify.
    void HangUp(BOOL notify);
    void SendBreak();
    void Send(const char* bytes, int length);
    void ConnectedShown();
    void CancelAutoLogin();
    void FreeAutoLoginStrings();

    static void CALLBACK LineCallback(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwInstance,
                                      DWORD_PTR dwParam1, DWORD_PTR dwParam2,
                                      DWORD_PTR dwParam3);
    void OnLineMessage(DWORD device, DWORD message, DWORD_PTR param1, DWORD_PTR param2);
    void OnConnected();

    SESSION_OUTPUT m_output;
    HLINEAPP m_hLineApp;
    HLINE m_hLine;
    HCALL m_hCall;
    DWORD m_dwDialRequest;
    DWORD m_dwDevice;
    WCHAR m_szModemName[MODEM_NAME_SIZE];
    WCHAR m_szPhoneNumber[MODEM_NUMBER_SIZE];
    BYTE m_nDialAttempts;
    // Send CR LF, add LF, auto-wrap, local echo, virtual screen, capture.
    BOOL m_sessionFlags[6];
    BYTE m_nKeyMapKind;

private:
    BOOL StartFromDialog(DWORD count, UINT codePage);
    BOOL Fail(LPCWSTR message, UINT icon);
    void Print(const char* text);
    BOOL InitializeLines(DWORD* count);
    void CloseLines();
    HANDLE AcquirePort();
    static void ReaderEnded(void* session);

    CPortLink m_link;
};

// The session the line callback reaches; NULL once it has hung up.
extern CModemSession* volatile g_pModemSession;
