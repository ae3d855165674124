// The installer's part around a package's setup library, for a desktop
// without the device's installer: it loads the library the package names,
// calls its hooks by name at the installer's moments, copies and removes
// the package's files, and answers the library's message box by itself.
// Every step goes to standard output, so a caller can follow the order.
//   setuphost install <folder> [--previously-installed] [--answer ok|cancel]
//   setuphost uninstall <folder>
// The package is the list "package.lst" beside the host, and the files it
// names in that folder.
#include "platform/win32.h"
#include "platform/installer/ce_setup.h"
#include <cstring>
#include "app/FileRoutines.h"

static const WCHAR kPackageList[] = L"package.lst";
static const WCHAR kBoxClass[] = L"#32770";
static const WCHAR kVersionBoxCaption[] = L" Setup / Pocket PC 2003 SE";
const int kBoxTextId = 0xFFFF;
const int kBoxIconId = 1088;
const int kMaxPackageFiles = 32;

static void WINAPIV Print(const WCHAR* format, ...)
{
    WCHAR line[1100];
    __ms_va_list args;
    __ms_va_start(args, format);
    wvsprintfW(line, format, args);
    __ms_va_end(args);
    lstrcatW(line, L"\n");
    char bytes[3400];
    int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof bytes, NULL, NULL);
    DWORD written;
    if (size > 1)
        WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes, size - 1, &written, NULL);
}

// The package as its list gives it.
struct Package
{
    WCHAR folder[MAX_PATH];
    WCHAR library[MAX_PATH];
    WCHAR files[kMaxPackageFiles][MAX_PATH];
    int fileCount;
};

static BOOL ParsePackageLine(const char* line, Package* p)
{
    if (!line[0] || line[0] == '#')
        return TRUE;
    BOOL setup = strncmp(line, "setup ", 6) == 0;
    const char* value = setup ? line + 6 : strncmp(line, "file ", 5) == 0 ? line + 5 : NULL;
    WCHAR name[MAX_PATH];
    if (!value || !MultiByteToWideChar(CP_UTF8, 0, value, -1, name, MAX_PATH) ||
        !IsSafeFileName(name, FILE_NAME_PLAIN) || (!setup && p->fileCount == kMaxPackageFiles)) {
        Print(L"package line refused: %S", line);
        return FALSE;
    }
    lstrcpyW(setup ? p->library : p->files[p->fileCount++], name);
    return TRUE;
}

static BOOL ReadPackage(Package* p)
{
    ZeroMemory(p, sizeof *p);
    if (!GetAppFolder(p->folder))
        return FALSE;
    WCHAR path[MAX_PATH];
    if (!JoinSafeFileName(p->folder, kPackageList, FILE_NAME_PLAIN, path))
        return FALSE;
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return FALSE;
    char text[4096];
    DWORD size = GetFileSize(h, NULL);
    BOOL read = size < sizeof text && ReadFile(h, text, size, &size, NULL);
    CloseHandle(h);
    if (!read)
        return FALSE;
    text[size] = 0;
    for (char* line = text; *line;) {
        char* end = line;
        while (*end && *end != '\n')
            end++;
        char* next = *end ? end + 1 : end;
        if (end > line && end[-1] == '\r')
            end--;
        *end = 0;
        if (!ParsePackageLine(line, p))
            return FALSE;
        line = next;
    }
    return p->library[0] != 0;
}

// Answers the library's version question without a person, and reports
// what it asked.
static struct
{
    int answer;
    HWND installer;
    HWND answered;
} s_box;

static void ReportVersionBox(HWND box)
{
    WCHAR text[1024];
    GetWindowTextW(box, text, 1024);
    Print(L"box caption \"%s\"", text);
    text[0] = 0;
    GetDlgItemTextW(box, kBoxTextId, text, 1024);
    Print(L"box text \"%s\"", text);
    Print(L"box owner %s", GetWindow(box, GW_OWNER) == s_box.installer ? L"installer" : L"other");
    Print(L"box buttons%s%s", GetDlgItem(box, IDOK) ? L" OK" : L"",
          GetDlgItem(box, IDCANCEL) ? L" Cancel" : L"");
    HICON icon = (HICON)SendDlgItemMessageW(box, kBoxIconId, STM_GETICON, 0, 0);
    Print(L"box icon %s", icon && icon == LoadIconW(NULL, IDI_WARNING) ? L"warning" : L"other");
}

static LRESULT CALLBACK AnswerVersionBox(int code, WPARAM wParam, LPARAM lParam)
{
    HWND box = (HWND)wParam;
    WCHAR name[16], caption[64];
    if (code == HCBT_ACTIVATE && box != s_box.answered && GetClassNameW(box, name, 16) &&
        lstrcmpW(name, kBoxClass) == 0 && GetWindowTextW(box, caption, 64) &&
        lstrcmpW(caption, kVersionBoxCaption) == 0) {
        s_box.answered = box;
        ReportVersionBox(box);
        Print(L"box answer %s", s_box.answer == IDOK ? L"OK" : L"Cancel");
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(s_box.answer, BN_CLICKED),
                     (LPARAM)GetDlgItem(box, s_box.answer));
    }
    return CallNextHookEx(NULL, code, wParam, lParam);
}

static BOOL PackagePaths(const Package& p, int i, LPCWSTR folder, WCHAR* from, WCHAR* to)
{
    return JoinSafeFileName(p.folder, p.files[i], FILE_NAME_PLAIN, from) &&
           JoinSafeFileName(folder, p.files[i], FILE_NAME_PLAIN, to);
}

static void CopyPackage(const Package& p, LPCWSTR folder)
{
    for (int i = 0; i < p.fileCount; i++) {
        WCHAR from[MAX_PATH], to[MAX_PATH];
        if (PackagePaths(p, i, folder, from, to) && CopyFileW(from, to, FALSE))
            Print(L"copy %s", p.files[i]);
        else
            Print(L"copy %s failed (%u)", p.files[i], GetLastError());
    }
}

static void RemovePackage(const Package& p, LPCWSTR folder)
{
    for (int i = 0; i < p.fileCount; i++) {
        WCHAR from[MAX_PATH], to[MAX_PATH];
        if (!PackagePaths(p, i, folder, from, to))
            Print(L"remove %s failed", p.files[i]);
        else if (DeleteFileW(to))
            Print(L"remove %s", p.files[i]);
        else if (GetLastError() == ERROR_FILE_NOT_FOUND)
            Print(L"remove %s missing", p.files[i]);
        else
            Print(L"remove %s failed (%u)", p.files[i], GetLastError());
    }
}

template <class Hook>
static Hook FindHook(HMODULE library, const char* name)
{
    Hook hook = (Hook)GetProcAddress(library, name);
    if (!hook)
        Print(L"hook %S missing", name);
    return hook;
}

static int Install(HMODULE library, const Package& p, LPCWSTR folder, BOOL previouslyInstalled)
{
    pfnINSTALL_INIT init = FindHook<pfnINSTALL_INIT>(library, INSTALL_INIT_NAME);
    pfnINSTALL_EXIT exit = FindHook<pfnINSTALL_EXIT>(library, INSTALL_EXIT_NAME);
    if (!init || !exit)
        return 2;
    HHOOK hook = SetWindowsHookExW(WH_CBT, AnswerVersionBox, NULL, GetCurrentThreadId());
    Print(L"call Install_Init");
    int result = init(s_box.installer, TRUE, previouslyInstalled, folder);
    Print(L"result Install_Init %d", result);
    UnhookWindowsHookEx(hook);
    if (result != codeINSTALL_INIT_CONTINUE)
        return 1;
    CopyPackage(p, folder);
    Print(L"call Install_Exit");
    Print(L"result Install_Exit %d", exit(s_box.installer, folder, 0, 0, 0, 0, 0));
    return 0;
}

static int Uninstall(HMODULE library, const Package& p, LPCWSTR folder)
{
    pfnUNINSTALL_INIT init = FindHook<pfnUNINSTALL_INIT>(library, UNINSTALL_INIT_NAME);
    pfnUNINSTALL_EXIT exit = FindHook<pfnUNINSTALL_EXIT>(library, UNINSTALL_EXIT_NAME);
    if (!init || !exit)
        return 2;
    Print(L"call Uninstall_Init");
    int result = init(s_box.installer, folder);
    Print(L"result Uninstall_Init %d", result);
    if (result != codeUNINSTALL_INIT_CONTINUE)
        return 1;
    RemovePackage(p, folder);
    Print(L"call Uninstall_Exit");
    Print(L"result Uninstall_Exit %d", exit(s_box.installer));
    return 0;
}

static int Usage()
{
    Print(L"usage: setuphost install <folder> [--previously-installed] [--answer ok|cancel]");
    Print(L"       setuphost uninstall <folder>");
    return 2;
}

extern "C" int wmain(int argc, WCHAR** argv)
{
    if (argc < 3)
        return Usage();
    BOOL install = lstrcmpW(argv[1], L"install") == 0;
    if (!install && lstrcmpW(argv[1], L"uninstall") != 0)
        return Usage();
    BOOL previouslyInstalled = FALSE;
    s_box.answer = IDOK;
    for (int i = 3; i < argc; i++) {
        if (install && lstrcmpW(argv[i], L"--previously-installed") == 0)
            previouslyInstalled = TRUE;
        else if (install && lstrcmpW(argv[i], L"--answer") == 0 && i + 1 < argc &&
                 (lstrcmpW(argv[i + 1], L"ok") == 0 || lstrcmpW(argv[i + 1], L"cancel") == 0))
            s_box.answer = lstrcmpW(argv[++i], L"ok") == 0 ? IDOK : IDCANCEL;
        else
            return Usage();
    }
    Package package;
    if (!ReadPackage(&package)) {
        Print(L"no package beside the host");
        return 2;
    }
    HMODULE library = LoadLibraryW(package.library);
    if (!library) {
        Print(L"cannot load %s (%u)", package.library, GetLastError());
        return 2;
    }
    // The installer's own window, which owns what the library shows.
    s_box.installer = CreateWindowExW(0, L"STATIC", L"Installer", WS_POPUP, 0, 0, 1, 1, NULL,
                                      NULL, NULL, NULL);
    int status = install ? Install(library, package, argv[2], previouslyInstalled)
                         : Uninstall(library, package, argv[2]);
    if (s_box.installer)
        DestroyWindow(s_box.installer);
    FreeLibrary(library);
    return status;
}
