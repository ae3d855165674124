// Scratch files, the golden files and the fully set records they hold.
#pragma once
#include "platform/win32.h"
#include <string>
#include <vector>
#include "sessions/SessionFile.h"

// A temporary file name, deleted with the object.
class ScratchPath
{
public:
    ScratchPath();
    ~ScratchPath();
    const WCHAR* path() const { return m_path; }
    void Write(const std::string& bytes) const;
    std::string Read() const;

private:
    WCHAR m_path[MAX_PATH];
};

std::string ReadGolden(const char* name);
std::vector<std::string> SplitCrLfLines(const std::string& bytes);
std::string JoinCrLfLines(const std::vector<std::string>& lines);

// Records whose texts point into static storage: never freed.
TELNET_SESSION_SETTINGS GoldenTelnet();
COM_SESSION_SETTINGS GoldenCom();
MODEM_SESSION_SETTINGS GoldenModem();
SSH_SESSION_SETTINGS GoldenSsh();

void ExpectSameText(const char* got, const char* want, const char* field);
void ExpectSame(const SESSION_COMMON_SETTINGS& got, const SESSION_COMMON_SETTINGS& want);
void ExpectSame(const TELNET_SESSION_SETTINGS& got, const TELNET_SESSION_SETTINGS& want);
void ExpectSame(const COM_SESSION_SETTINGS& got, const COM_SESSION_SETTINGS& want);
void ExpectSame(const MODEM_SESSION_SETTINGS& got, const MODEM_SESSION_SETTINGS& want);
void ExpectSame(const SSH_SESSION_SETTINGS& got, const SSH_SESSION_SETTINGS& want);
