/*
 * Starts a Python peer on the host for a COM port and controls it over a local TCP connection.
 * Start launches the script, waits for a ready file naming the port and the peer's folder, and
 * then connects. Everything after that goes through Command, which sends one line and waits for
 * one line back, keeping surplus bytes in m_pending. Waits go through PumpUntil with a time limit,
 * and Stop returns the object to its unstarted state, so it can be started again.
 */
#include "platform/win32.h"
#include "SerialPeer.h"
#include <cstdio>
#include <cstdlib>
#include "hex_text.h"
#include "ui_test.h"
#include "test_id.h"

namespace {

const DWORD kStartTimeout = 20000;
const DWORD kAnswerTimeout = 20000;

// Returns false while the file cannot be opened, which lets Start poll for one that does not exist
// yet. Sharing for writing allows the read while another process has it open.
bool ReadWhole(const std::string& windowsPath, std::string* text)
{
    HANDLE file = CreateFileA(windowsPath.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    text->clear();
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, NULL) && n > 0)
        text->append(buffer, n);
    CloseHandle(file);
    return true;
}

}  // namespace

CSerialPeer::~CSerialPeer()
{
    Stop();
}

bool CSerialPeer::Start(unsigned comNumber, std::string* error)
{
    // Drops an earlier connection and its state, so a second Start does not leak a socket or a
    // Winsock reference.
    Stop();
    char prefix[MAX_PATH];
    if (!GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix)) {
        *error = "no WINEPREFIX";
        return false;
    }
    WSADATA data;
    m_bWinsock = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    static LONG counter;
    char ready[128], command[1024];
    // The process id and a counter make the name new for each start, so parallel tests do not read
    // each other's ready file.
    sprintf(ready, "/tmp/vexaro-serial-peer-%u-%d.ready", TestProcessId(),
            (int)InterlockedIncrement(&counter));
    sprintf(command, SERIAL_PEER_DIR "/serial_peer.py %s %s/dosdevices/com%u", ready, prefix,
            comNumber);
    if (!RunHost("python3", command, false)) {
        *error = "cannot start python3";
        return false;
    }
    std::string windowsReady = std::string("Z:") + ready, text;
    // The final newline marks the file as complete; without that check a half-written port or
    // folder could be parsed.
    PumpUntil([&] { return ReadWhole(windowsReady, &text) && !text.empty() && text.back() == '\n'; },
              kStartTimeout);
    DeleteFileA(windowsReady.c_str());
    unsigned port = 0;
    char folder[256];
    // "40123 /tmp/x" gives port 40123 and the folder Z:/tmp/x\. Text of another form is handed
    // back as the error message.
    if (sscanf(text.c_str(), "%u %255s", &port, folder) != 2) {
        *error = text.empty() ? "the peer did not start" : text;
        return false;
    }
    m_folder = std::string("Z:") + folder + "\\";
    m_control = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons((u_short)port);
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(m_control, (sockaddr*)&to, sizeof to) != 0) {
        *error = "no control connection";
        return false;
    }
    // Set only once the connection stands, so com is 0 after a failed start.
    com = comNumber;
    return true;
}

// The answer also carries the error text when Start fails.
bool CSerialPeer::StartModem(unsigned comNumber, const std::string& options,
                             std::string* answer)
{
    if (!Start(comNumber, answer) || !Command("modem " + options, answer))
        return false;
    // The modem has the line once it has opened its end.
    PumpFor(300);
    return answer->compare(0, 2, "OK") == 0 || answer->compare(0, 5, "USER ") == 0;
}

bool CSerialPeer::Command(const std::string& command, std::string* answer)
{
    std::string line = command + "\n";
    if (m_control == INVALID_SOCKET ||
        send(m_control, line.data(), (int)line.size(), 0) != (int)line.size())
        return false;
    // PumpUntil calls this repeatedly. The zero timeout keeps select from blocking, so the wait
    // stays with PumpUntil.
    auto complete = [&] {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_control, &readable);
        timeval none = {0, 0};
        char buffer[65536];
        while (m_pending.find('\n') == std::string::npos &&
               select(0, &readable, NULL, NULL, &none) > 0) {
            int n = recv(m_control, buffer, sizeof buffer, 0);
            // A closed or failed connection ends the wait at once; the missing newline then makes
            // Command return false.
            if (n <= 0)
                return true;
            m_pending.append(buffer, n);
        }
        return m_pending.find('\n') != std::string::npos;
    };
    if (!PumpUntil(complete, kAnswerTimeout))
        return false;
    size_t end = m_pending.find('\n');
    if (end == std::string::npos)
        return false;
    *answer = m_pending.substr(0, end);
    // Bytes after the newline stay for the next call.
    m_pending.erase(0, end + 1);
    return true;
}

bool CSerialPeer::Send(const std::string& bytes)
{
    std::string answer;
    // The bytes travel as hex text, so a newline among them cannot end the command line early.
    return Command("send " + ToHex(bytes), &answer) && answer == "OK";
}

bool CSerialPeer::Received(std::string* bytes)
{
    std::string answer;
    const std::string head = "RECEIVED ";
    if (!Command("received", &answer) || answer.compare(0, head.size(), head) != 0)
        return false;
    *bytes = FromHex(answer.substr(head.size()));
    return true;
}

bool CSerialPeer::ReceivedAtLeast(size_t count, std::string* bytes, DWORD timeoutMs)
{
    // Each poll asks the peer again and replaces *bytes, so count is compared with a single
    // answer, not a sum over polls.
    bool got = PumpUntil([&] { return Received(bytes) && bytes->size() >= count; }, timeoutMs);
    return got;
}

bool CSerialPeer::ReadPeerFile(const char* name, std::string* text)
{
    // The folder is known only between a successful read of the ready file and Stop; outside that
    // the result is false.
    return !m_folder.empty() && ReadWhole(m_folder + name, text);
}

void CSerialPeer::Stop()
{
    // The socket is closed before WSACleanup, and the flag pairs that call with a successful
    // WSAStartup. Calling Stop twice does nothing more.
    if (m_control != INVALID_SOCKET)
        closesocket(m_control);
    m_control = INVALID_SOCKET;
    m_pending.clear();
    m_folder.clear();
    if (m_bWinsock)
        WSACleanup();
    m_bWinsock = false;
    // The peer removes its link when it sees the control connection close.
    com = 0;
}
