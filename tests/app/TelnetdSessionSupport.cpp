#include "platform/win32.h"
#include "TelnetdSessionSupport.h"
#include "gtest_wrap.h"
#include "sessions/SessionFile.h"
#include "terminal/Terminal.h"

CString WriteLoginSessionFile(LPCWSTR path, WORD port)
{
    TELNET_SESSION_SETTINGS s;
    SetBuiltInSessionSettings(&s);
    char host[] = "127.0.0.1", loginPrompt[] = "login:", user[] = "vxuser",
         passwordPrompt[] = "password:", password[] = "p ss";
    s.host = host;
    s.port = port;
    s.common.loginPrompt = loginPrompt;
    s.common.userId = user;
    s.common.passwordPrompt = passwordPrompt;
    s.common.password = password;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    CloseHandle(file);
    return path;
}

std::string ScreenText(CTerminal* t)
{
    std::string rows;
    t->Lock();
    for (int i = 0; i < t->m_lines.count; i++) {
        const CTermLine* line = t->m_lines.data[i];
        std::string row = line ? std::string(line->chars, line->length) : std::string();
        rows += row.erase(row.find_last_not_of(' ') + 1) + "\n";
    }
    t->Unlock();
    return rows;
}
