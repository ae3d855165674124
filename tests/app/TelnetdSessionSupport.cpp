/*
 * Writes a Telnet session file from the built-in settings, overridden with a loopback host, the
 * caller's port and a scripted login.
 */
#include "platform/win32.h"
#include "TelnetdSessionSupport.h"
#include "gtest_wrap.h"
#include "sessions/SessionFile.h"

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
    // ASSERT_NE needs a void function; a failed open is recorded and the path still returned.
    EXPECT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(SESSION_WRITE_OK, WriteSessionFile(file, &s));
    // Share mode 0 keeps others from opening the file until this close.
    CloseHandle(file);
    return path;
}
