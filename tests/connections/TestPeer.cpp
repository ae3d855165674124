/*
 * Launches a Python peer on the host from inside the Wine test and drives it over a loopback
 * control socket. Start has to come first: it launches the script, waits for the ready file with
 * the two port numbers and opens the control connection. Play then writes lines to that socket,
 * and ReadRecord collects the answer in m_received and decodes its hex text into bytes. Stop
 * closes the socket and ends Winsock use, and the destructor calls it as well.
 */
#include "platform/win32.h"
#include "TestPeer.h"
#include <cstdio>
#include "ui_test.h"

namespace {

const DWORD kStartTimeout = 20000;

// Host programs started through Wine give no process handle, so the ready
// file is how the peer tells it is listening.
bool StartHostProgram(const std::string& commandLine)
{
    // The length -1 converts the terminator too, so a command line needing more than 1024 wide
    // characters makes the conversion return 0 and the start fail. CreateProcessW wants a writable
    // buffer, which this array also provides.
    WCHAR wide[1024];
    if (!MultiByteToWideChar(CP_UTF8, 0, commandLine.c_str(), -1, wide, ARRAYSIZE(wide)))
        return false;
    STARTUPINFOW si = { sizeof si };
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(NULL, wide, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return false;
    if (pi.hThread)
        CloseHandle(pi.hThread);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    return true;
}

std::string UniqueReadyPath()
{
    // The counter separates peers of one process, starting at 1; the process id and tick count
    // separate runs.
    static LONG counter;
    char path[128];
    sprintf(path, "/tmp/vexaro-telnet-peer-%u-%d-%u.ready", (unsigned)GetCurrentProcessId(),
            (int)InterlockedIncrement(&counter), (unsigned)GetTickCount());
    return path;
}

bool ReadWholeFile(const std::string& windowsPath, std::string* text)
{
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[256];
    DWORD n = 0;
    ReadFile(file, buffer, sizeof(buffer) - 1, &n, NULL);
    CloseHandle(file);
    text->assign(buffer, n);
    return n > 0;
}

SOCKET ConnectLoopback(WORD port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    // A failed connect is folded into INVALID_SOCKET, so the caller has one value to test.
    if (s != INVALID_SOCKET && connect(s, (sockaddr*)&to, sizeof(to)) != 0) {
        closesocket(s);
        s = INVALID_SOCKET;
    }
    return s;
}

}  // namespace

CTestPeer::~CTestPeer()
{
    Stop();
}

bool CTestPeer::Start(const std::string& args, std::string* error)
{
    WSADATA data;
    m_bWinsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    std::string ready = UniqueReadyPath();
    // Wine's drive Z: is the host's root directory: the script gets the /tmp path, this process
    // opens the same file as Z:/tmp.
    std::string windowsReady = "Z:" + ready;
    if (!StartHostProgram("/usr/bin/python3 " TELNET_PEER_DIR "/telnet_peer.py " + ready + " " +
                          args)) {
        *error = "cannot start python3";
        return false;
    }
    std::string text;
    // The newline marks a fully written file, so a half-written one is read again. ReadWholeFile
    // succeeds only with at least one byte, which back() needs.
    PumpUntil([&] { return ReadWholeFile(windowsReady, &text) && text.back() == '\n'; },
              kStartTimeout);
    DeleteFileA(windowsReady.c_str());
    unsigned dataPort = 0, controlPort = 0;
    if (sscanf(text.c_str(), "%u %u", &dataPort, &controlPort) != 2) {
        *error = text.empty() ? "the peer did not start" : text;
        return false;
    }
    port = (WORD)dataPort;
    m_control = ConnectLoopback((WORD)controlPort);
    if (m_control == INVALID_SOCKET)
        *error = "no control connection";
    return m_control != INVALID_SOCKET;
}

bool CTestPeer::Play(const std::string& steps)
{
    std::string line = steps + "\n";
    return send(m_control, line.data(), (int)line.size(), 0) == (int)line.size();
}

bool CTestPeer::ReadRecord(std::string* bytes, DWORD timeoutMs)
{
    auto complete = [&] {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_control, &readable);
        timeval none = { 0, 0 };
        char buffer[4096];
        // select with a zero timeout keeps recv from blocking, so PumpUntil regains control
        // between polls.
        while (m_received.find('\n') == std::string::npos &&
               select(0, &readable, NULL, NULL, &none) > 0) {
            int n = recv(m_control, buffer, sizeof(buffer), 0);
            // A closed or failed connection ends the wait at once; the missing newline then makes
            // ReadRecord return false.
            if (n <= 0)
                return true;
            m_received.append(buffer, n);
        }
        return m_received.find('\n') != std::string::npos;
    };
    if (m_control == INVALID_SOCKET || !PumpUntil(complete, timeoutMs))
        return false;
    const std::string prefix = "RECORD ";
    // For "RECORD 4142\n" the newline is at 11 and the prefix is 7 long, so "4142" is decoded to
    // "AB".
    size_t end = m_received.find('\n');
    if (m_received.compare(0, prefix.size(), prefix) != 0 || end == std::string::npos)
        return false;
    *bytes = FromHex(m_received.substr(prefix.size(), end - prefix.size()));
    return true;
}

void CTestPeer::Stop()
{
    // Resetting the socket and the flag makes a second call harmless, as when the destructor
    // follows an explicit Stop.
    if (m_control != INVALID_SOCKET)
        closesocket(m_control);
    m_control = INVALID_SOCKET;
    m_received.clear();
    if (m_bWinsock)
        WSACleanup();
    m_bWinsock = false;
}

std::string ToHex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    // A last odd digit is dropped: "41f" gives one byte, 0x41.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += (char)strtoul(hex.substr(i, 2).c_str(), NULL, 16);
    return bytes;
}
