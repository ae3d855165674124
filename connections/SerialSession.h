// A session over a serial port of the device: the port opened and set up
// from the port settings, a banner of them in the terminal, and a reader
// that feeds every received byte to the terminal and answers the
// automatic login.
#pragma once
#include "platform/win32.h"
#include "connections/AutoLogin.h"
#include "connections/PortLink.h"
#include "connections/SessionOutput.h"
#include "sessions/SessionSettings.h"

class CTerminal;

const int SERIAL_SUMMARY_SIZE = 48;

class CSerialSession
{
public:
    // Opens the port, prints the banner and posts SESTAT_CONNECTED, or
    // prints why it failed and posts SESTAT_CLOSED. The terminal must
    // outlive the object.
    CSerialSession(HWND owner, CTerminal* terminal, const COM_PORT_SETTINGS* settings,
                   const AUTOLOGIN_PLACES* autoLogin);
    // Ends the reader and closes the port; call on the owner's thread.
    ~CSerialSession();
    CSerialSession(const CSerialSession&) = delete;
    CSerialSession& operator=(const CSerialSession&) = delete;

    // User-interface thread.
    void Send(const char* bytes, int length);
    void SendBreak();
    // The reader closes the port and posts SESTAT_CLOSED.
    void Disconnect();
    // The owner has handled SESTAT_CONNECTED: the reader starts.
    void ConnectedShown();
    void CancelAutoLogin();
    void FreeAutoLoginStrings();
    BOOL IsOpen();

    // "COM1@9600,8,N,1": the window title's part.
    static void FormatSummary(const COM_PORT_SETTINGS* settings, WCHAR out[SERIAL_SUMMARY_SIZE]);
    // The eight lines the session starts with.
    static void PrintBanner(SESSION_OUTPUT* output, const COM_PORT_SETTINGS* settings);
    // The device state the settings ask for, on top of the port's own.
    static void ApplyPortSettings(const COM_PORT_SETTINGS* settings, DCB* dcb);
    // Milliseconds per byte a write may take.
    static DWORD WriteMultiplier(DWORD baudRate);

    SESSION_OUTPUT m_output;
    COM_PORT_SETTINGS m_settings;

private:
    HANDLE OpenPort();
    static void ReaderEnded(void* session);

    CPortLink m_link;
};
