/*
 * Starts the Telnet peer script on the host and talks to it over a loopback control connection.
 * Start launches the script, waits for the ready file to give the ports, folder and login, then
 * opens the control socket that Play writes to and ReadRecord reads from. ReadPeerFile goes
 * through the peer's folder instead and needs no socket. Stop drops all of this but port, and runs
 * before each new start and at destruction.
 */
#include "platform/win32.h"
#include "TelnetPeer.h"
#include <cstdio>
#include <cstring>
#include "ui_test.h"
#include "test_id.h"

namespace {

const DWORD kStartTimeout = 20000;

std::string UniqueReadyPath()
{
    static LONG counter;
    char path[128];
    sprintf(path, "/tmp/vexaro-telnet-peer-%u-%d-%u.ready", TestProcessId(),
            (int)InterlockedIncrement(&counter), (unsigned)GetTickCount());
    return path;
}

bool ReadWholeFile(const std::string& windowsPath, std::string* text)
{
    // Sharing for writing lets the file be opened while the peer still has it open for output.
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text->clear();
    char buffer[1024];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &n, NULL) && n > 0)
        text->append(buffer, n);
    CloseHandle(file);
    // An empty file counts as not there yet, so callers go on polling and may use text->back().
    return !text->empty();
}

// The ready line's "-" stands for a field that does not apply.
std::string Given(const char* field)
{
    return strcmp(field, "-") ? field : "";
}

SOCKET ConnectLoopback(WORD port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (s != INVALID_SOCKET && connect(s, (sockaddr*)&to, sizeof(to)) != 0) {
        closesocket(s);
        s = INVALID_SOCKET;
    }
    return s;
}

}  // namespace

CTelnetPeer::~CTelnetPeer()
{
    Stop();
}

bool CTelnetPeer::Start(const std::string& args, std::string* error)
{
    // Also pairs the WSAStartup of an earlier Start with its WSACleanup, even if that Start failed
    // halfway.
    Stop();
    WSADATA data;
    m_bWinsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    std::string ready = UniqueReadyPath();
    std::string windowsReady = "Z:" + ready;
    // The peer runs for the whole test; the ready file tells when it listens.
    std::string command = TELNET_PEER_DIR "/telnet_peer.py " + ready + " " + args;
    if (!RunHost("python3", command.c_str(), false)) {
        *error = "cannot start python3";
        return false;
    }
    std::string text;
    // The final newline shows that the line is complete; without this check a half-written line
    // could be parsed.
    PumpUntil([&] { return ReadWholeFile(windowsReady, &text) && text.back() == '\n'; },
              kStartTimeout);
    DeleteFileA(windowsReady.c_str());
    unsigned dataPort = 0, controlPort = 0;
    char folder[256], userName[64], secret[64];
    // Each width leaves room for the NUL. "4001 4002 - - -" yields five fields and so passes, with
    // folder, user and password empty; an error line does not parse and becomes the error text.
    if (sscanf(text.c_str(), "%u %u %255s %63s %63s", &dataPort, &controlPort, folder,
               userName, secret) != 5) {
        *error = text.empty() ? "the peer did not start" : text;
        return false;
    }
    port = (WORD)dataPort;
    if (!Given(folder).empty())
        m_folder = std::string("Z:") + folder + "/";
    user = Given(userName);
    password = Given(secret);
    m_control = ConnectLoopback((WORD)controlPort);
    if (m_control == INVALID_SOCKET)
        *error = "no control connection";
    return m_control != INVALID_SOCKET;
}

bool CTelnetPeer::Play(const std::string& steps)
{
    std::string line = steps + "\n";
    return send(m_control, line.data(), (int)line.size(), 0) == (int)line.size();
}

bool CTelnetPeer::ReadRecord(std::string* bytes, DWORD timeoutMs)
{
    // Runs between message dispatches, so select gets a zero timeout and never blocks the pump. A
    // closed or failed connection also ends the wait; the missing newline then makes ReadRecord
    // fail below.
    auto complete = [&] {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_control, &readable);
        timeval none = { 0, 0 };
        char buffer[4096];
        while (m_received.find('\n') == std::string::npos &&
               select(0, &readable, NULL, NULL, &none) > 0) {
            int n = recv(m_control, buffer, sizeof(buffer), 0);
            if (n <= 0)
                return true;
            m_received.append(buffer, n);
        }
        return m_received.find('\n') != std::string::npos;
    };
    if (m_control == INVALID_SOCKET || !PumpUntil(complete, timeoutMs))
        return false;
    const std::string prefix = "RECORD ";
    size_t end = m_received.find('\n');
    if (m_received.compare(0, prefix.size(), prefix) != 0 || end == std::string::npos)
        return false;
    *bytes = FromHex(m_received.substr(prefix.size(), end - prefix.size()));
    return true;
}

bool CTelnetPeer::ReadPeerFile(const char* name, std::string* text, const char* untilContains,
                               DWORD timeoutMs)
{
    if (m_folder.empty())
        return false;
    std::string path = m_folder + name;
    // An empty untilContains is found in any text, so the first non-empty read is enough.
    return PumpUntil([&] {
        return ReadWholeFile(path, text) && text->find(untilContains) != std::string::npos;
    }, timeoutMs);
}

void CTelnetPeer::Stop()
{
    if (m_control != INVALID_SOCKET)
        closesocket(m_control);
    m_control = INVALID_SOCKET;
    m_received.clear();
    m_folder.clear();
    user.clear();
    password.clear();
    if (m_bWinsock)
        WSACleanup();
    m_bWinsock = false;
}
