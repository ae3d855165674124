// What the setup tests share: the installer stand-in run as a process of
// its own, the program's registry key read back, and install folders on
// the host. Host paths are Unix paths; the stand-in sees them on Z:.
#pragma once
#include "platform/win32.h"
#include <string>
#include <vector>
#include "tests/connections/SshHostTools.h"
#include "app/Settings.h"

extern const WCHAR kVendorKey[];

// A Windows program run to its end with its current folder on C:\ and its
// output collected; the exit code, or -1 when it did not start or end.
int RunWindowsProgram(const std::string& path, const std::vector<std::string>& args,
                      std::string* output);
// The stand-in from the package folder.
int RunSetupHost(const std::vector<std::string>& args, std::string* log);
std::string PackageFolder();
std::string PackagePath(const char* name);

// One value of the program's key.
struct RegistryValue
{
    std::string name;
    DWORD type;
    std::vector<BYTE> data;
};
// Every value of the program's key, as RegEnumValueW lists them; empty
// when the key is missing.
std::vector<RegistryValue> ProgramValues();
bool ProgramKeyExists();
void DeleteProgramKey();
// Sets a value under HKEY_CURRENT_USER\key, creating the key.
void SetUserDword(const WCHAR* key, const WCHAR* name, DWORD value);
bool UserKeyExists(const WCHAR* key);

std::u16string Wide(const std::string& text);
bool HostFileExists(const std::string& path);
std::string HostFileText(const std::string& path);
bool SameHostFiles(const std::string& a, const std::string& b);
// Every path below the folder, one a line, sorted.
std::string HostTreeListing(const std::string& folder);
