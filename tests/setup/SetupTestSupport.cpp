#include "platform/win32.h"
#include "SetupTestSupport.h"

// The extern declaration in the header gives this const external linkage; without it the name
// would be private to this source.
const WCHAR kVendorKey[] = L"Software\\Brimel Networks";

std::u16string Wide(const std::string& text)
{
    // With length -1 the count includes the terminator: "abc" gives n = 4 and a string of 3 units.
    // Empty text gives 1, and a failed conversion 0; both return an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, NULL, 0);
    std::u16string wide(n > 0 ? n - 1 : 0, u'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, (WCHAR*)&wide[0], n);
    return wide;
}

// Takes an explicit length, so the count has no terminator in it and the text need not end in a
// null.
static std::string Narrow(const WCHAR* text, int length)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, NULL, 0, NULL, NULL);
    std::string narrow(n, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, &narrow[0], n, NULL, NULL);
    return narrow;
}

// The command-line quoting that argument parsing undoes: backslashes are
// literal except before a quote, where they are doubled.
static std::string QuoteArgument(const std::string& arg)
{
    std::string quoted = "\"";
    int backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            backslashes++;
            continue;
        }
        // Only now is it known what follows the run of backslashes. One backslash before a quote
        // becomes three and then the quote; one before a letter stays one.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

int RunWindowsProgram(const std::string& path, const std::vector<std::string>& args,
                      std::string* output)
{
    WCHAR outputPath[MAX_PATH], folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"vxs", 0, outputPath);
    // The handle must be inheritable, and CreateProcessW must be told to inherit, for the child to
    // write to this file.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    HANDLE out = CreateFileW(outputPath, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS, 0,
                             NULL);
    std::string line = QuoteArgument(path);
    for (const std::string& arg : args)
        line += " " + QuoteArgument(arg);
    // CreateProcessW may modify its command line, so it gets a writable buffer of its own.
    std::u16string wideLine = Wide(line), widePath = Wide(path);
    STARTUPINFOW si = {sizeof si};
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = out;
    PROCESS_INFORMATION pi;
    int code = -1;
    if (out != INVALID_HANDLE_VALUE &&
        CreateProcessW((LPCWSTR)widePath.c_str(), (WCHAR*)&wideLine[0], NULL, NULL, TRUE, 0,
                       NULL, L"C:\\", &si, &pi)) {
        DWORD exitCode;
        // A program still running after 60 seconds is ended, and code stays -1.
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(pi.hProcess, &exitCode))
            code = (int)exitCode;
        else
            TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    if (output) {
        output->clear();
        char buffer[4096];
        DWORD got;
        // The child's writes moved the file pointer it shares with this handle, so reading has to
        // start again from the beginning.
        SetFilePointer(out, 0, NULL, FILE_BEGIN);
        while (ReadFile(out, buffer, sizeof buffer, &got, NULL) && got)
            output->append(buffer, got);
    }
    CloseHandle(out);
    DeleteFileW(outputPath);
    return code;
}

std::string PackageFolder()
{
    return VEXARO_PACKAGE_DIR;
}

std::string PackagePath(const char* name)
{
    return PackageFolder() + "/" + name;
}

int RunSetupHost(const std::vector<std::string>& args, std::string* log)
{
    // Only the program's own path is converted here; callers pass folders in args already as
    // Windows paths.
    return RunWindowsProgram(WindowsPathOf(PackagePath("setuphost.exe.so")), args, log);
}

std::vector<RegistryValue> ProgramValues()
{
    std::vector<RegistryValue> values;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; i++) {
        WCHAR name[256];
        BYTE data[1024];
        // RegEnumValueW overwrites both sizes with the lengths it found, so they are set afresh
        // for each value.
        DWORD nameChars = 256, size = sizeof data, type = 0;
        // Any error ends the list, normally the one for no more items. A value has to fit the
        // buffers: a name of up to 255 characters and 1024 bytes of data.
        if (RegEnumValueW(key, i, name, &nameChars, NULL, &type, data, &size) != ERROR_SUCCESS)
            break;
        values.push_back({Narrow(name, (int)nameChars), type,
                          std::vector<BYTE>(data, data + size)});
    }
    RegCloseKey(key);
    return values;
}

bool UserKeyExists(const WCHAR* key)
{
    HKEY h;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool ProgramKeyExists()
{
    return UserKeyExists(VEXARO_REGISTRY_KEY);
}

void DeleteProgramKey()
{
    // The result is ignored because a key that is already missing is an acceptable start.
    RegDeleteTreeW(HKEY_CURRENT_USER, VEXARO_REGISTRY_KEY);
}

void SetUserDword(const WCHAR* key, const WCHAR* name, DWORD value)
{
    HKEY h;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &h, NULL) !=
        ERROR_SUCCESS)
        return;
    RegSetValueExW(h, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(h);
}

bool HostFileExists(const std::string& path)
{
    return RunHostCommand("test -e " + ShellQuote(path)) == 0;
}

std::string HostFileText(const std::string& path)
{
    std::string text;
    ReadHostFile(path, &text);
    return text;
}

bool SameHostFiles(const std::string& a, const std::string& b)
{
    // cmp exits with 0 only for identical contents, so a missing file also counts as different.
    return RunHostCommand("cmp -s " + ShellQuote(a) + " " + ShellQuote(b)) == 0;
}

std::string HostTreeListing(const std::string& folder)
{
    std::string listing;
    // The C locale sorts by byte value, which keeps listings comparable whatever the host's
    // language. find prints the folder itself too.
    RunHostCommand("find " + ShellQuote(folder) + " | LC_ALL=C sort", &listing);
    return listing;
}
