// A hidden owner window for CSshConnection in the tests: it answers the
// WM_SSH_EVENT requests the way the main window does (prompts from a list
// of answers, message boxes with a chosen button or not at all, terminal
// size, host address and display, key-file patterns) and records every
// code, text and the session's data.
#pragma once
#include "platform/win32.h"
#include <functional>
#include <string>
#include <vector>
#include "connections/ssh/SshConnection.h"

struct SshPeerEvent
{
    int code;
    std::string text;
    DWORD flags;    // prompts and message boxes
};

// A prompt answer; cancel stands for the user's Cancel.
struct SshPeerAnswer
{
    std::string text;
    bool cancel;
};

class CSshPeerOwner
{
public:
    CSshPeerOwner();
    ~CSshPeerOwner();
    CSshPeerOwner(const CSshPeerOwner&) = delete;
    CSshPeerOwner& operator=(const CSshPeerOwner&) = delete;

    // Starts a connection to 127.0.0.1; prefs NULL for the defaults.
    bool Start(int port, const char* user, const char* password, BYTE mode,
               const Ssh2Prefs* prefs, const Ssh1Prefs* ssh1Prefs = NULL);
    // Pumps messages until the code has arrived (or the worker ended).
    bool WaitFor(int code, DWORD timeoutMs = 30000);
    bool WaitForData(const std::string& text, DWORD timeoutMs = 20000);
    bool SendText(const std::string& text);
    // Runs call on the window's thread, as the terminal's replies reach the
    // main window from the worker; false when it did not come back in 10 s.
    bool CallOnWindowThread(const std::function<void()>& call);
    // Ends the connection (when still running) and deletes it.
    void Finish();

    int Count(int code) const;
    // Texts of one code, each followed by "\n".
    std::string Texts(int code) const;
    std::string Data();
    // Every code in order, with its text: what a failing test prints.
    std::string Trace() const;

    HWND m_hWnd;
    CSshConnection* m_pConnection;
    bool m_bEnded;
    // The script.
    std::vector<SshPeerAnswer> m_answers;
    size_t m_nextAnswer;
    bool m_bHandleBoxes;
    int m_nBoxAnswer;
    // The host address request goes unanswered (left empty).
    bool m_bNoAddress = false;
    std::u16string m_ssh1KeyPattern;
    std::u16string m_pubkeyPattern;
    std::u16string m_hostkeyPattern;
    // Called on the user-interface thread for every request, before it is
    // answered.
    std::function<void(int code)> m_onEvent;
    // Called on the worker thread with every block of data, which is kept
    // for Data() unless m_bKeepData is off.
    std::function<void(const BYTE* data, int length)> m_onData;
    bool m_bKeepData;
    std::vector<SshPeerEvent> m_events;
    // Data holding this text makes the data callback fault (through
    // m_pNowhere, NULL), as a fault inside the run would.
    const char* m_pszFaultTrigger;
    volatile int* m_pNowhere;

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static void ReceiveData(const BYTE* data, int length, void* argument);
    void Keep(const BYTE* data, int length);
    LRESULT OnSshEvent(int code, LPARAM argument);
    LRESULT AnswerPrompt(CPromptRequest* request);
    LRESULT AnswerBox(CMessageBoxRequest* request);
    static void CopyPattern(const std::u16string& pattern, WCHAR* buffer);

    CRITICAL_SECTION m_dataLock;
    std::string m_data;
};
