// A Telnet session as the main window holds it: a hidden owner window on
// the test's thread that records the session events and answers an
// automatic-login answer with Enter through the session, the real terminal
// on it, and the four automatic-login texts with their lock.
#pragma once
#include "platform/win32.h"
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "AutoLoginTexts.h"
#include "TelnetPeer.h"
#include "Watchdog.h"
#include "connections/TelnetSession.h"
#include "terminal/Terminal.h"

struct RecordedEvent {
    WPARAM code;
    LPARAM value;
};

class TelnetTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A scripted peer on the address, playing the steps.
    void StartScriptedPeer(const char* bindAddress, const std::string& steps);
    void SetAutoLogin(const char* loginPrompt, const char* userId, const char* passwordPrompt,
                      const char* password)
    {
        const char* given[4] = { loginPrompt, userId, passwordPrompt, password };
        autoLogin.Set(given);
    }
    void StartSession(const char* host, WORD port, BOOL useNetworkPath = FALSE,
                      WORD columns = 80, WORD rows = 24, const char* terminalType = "vt100");
    void EndSession();

    // These dispatch the thread's messages while they wait.
    bool WaitForStatus(LPARAM status, DWORD timeoutMs = 15000);
    bool WaitForScreen(const std::string& text, DWORD timeoutMs = 15000);
    // What the scripted peer received, once the session has ended.
    std::string PeerRecord();

    std::vector<LPARAM> Statuses() const;
    std::vector<LPARAM> Values(WPARAM code) const;
    // The screen rows, trailing blanks and empty last rows cut, joined by LF.
    std::string Screen() const;

    CTelnetPeer peer;
    HWND owner = NULL;
    CTerminal* terminal = nullptr;
    CTelnetSession* session = nullptr;
    CAutoLoginTexts autoLogin;
    std::vector<RecordedEvent> events;

private:
    static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};
