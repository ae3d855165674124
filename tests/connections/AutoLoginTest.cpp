// Automatic login on the real terminal: the prompt test and the steps of
// the procedure, and its cancel from another thread.
#include "platform/win32.h"
#include <cstring>
#include <string>
#include <vector>
#include "gtest_wrap.h"
#include "AutoLoginTexts.h"
#include "connections/AutoLogin.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

const WCHAR kOwnerClass[] = L"VexaroAutoLoginTestOwner";
// Counts the answered notices that reach OwnerProc. Tests read it right after Step() without a
// message loop of their own, so it relies on notices delivered during the call.
int g_answered;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SESSION_EVENT && wParam == SE_AUTOLOGIN_ANSWERED)
        g_answered++;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The writes of a step, each ended by '|'.
void RecordAnswer(void* writes, const char* text, int length)
{
    ((std::string*)writes)->append(text, length).append("|");
}

class AutoLoginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = kOwnerClass;
        // The class stays registered for the life of the process, so from the second test on this
        // call fails and the window uses the first registration.
        RegisterClassW(&wc);
        owner = CreateWindowExW(0, kOwnerClass, L"", WS_POPUP, 0, 0, 240, 320, NULL, NULL,
                                GetModuleHandleW(NULL), NULL);
        options.codePage = 1252;
        options.fontNumber = 1;
        options.scrollBackLines = 100;
        options.autoWrap = TRUE;
        terminal = new CTerminal(owner, 240, 320, &options);
        ASSERT_TRUE(terminal->HasFont());
        g_answered = 0;
    }

    void TearDown() override
    {
        // The terminal was built on this window, so it goes first.
        delete terminal;
        DestroyWindow(owner);
    }

    // Starts a case afresh by applying unchanged options. The tables rely on this leaving the
    // cursor on an empty line: "ab" has to end in column 2, which it would not behind the previous
    // case's text.
    void Reset() { terminal->ApplySettings(&options); }

    void Feed(const char* text)
    {
        terminal->Feed(owner, (const BYTE*)text, (int)strlen(text));
    }

    HWND owner = NULL;
    TERMINAL_OPTIONS options = {};
    CTerminal* terminal = nullptr;
    CAutoLoginTexts autoLogin;
};

// Only the text left of the cursor counts, and its tail is trimmed before the comparison. A null
// prompt is met by the cursor's column alone, while an empty one needs a visible character.
TEST_F(AutoLoginTest, CursorLineEndsWithPrompt)
{
    struct Case {
        const char* name;
        const char* screen;
        const char* prompt;
        bool match;
    };
    // In "login: xyz" the cursor stands in column 10; 3 back is column 7, so "login: " is compared
    // and its blank trimmed. One step back in "host login:" leaves only "host login". A prompt
    // ending in 0xE9 cannot match, because the trimming takes that byte off the line.
    const Case cases[] = {
        { "trailing blank and case are ignored", "Login: ", "login:", true },
        { "cursor right after the colon", "host login:", "login:", true },
        { "cursor on the colon", "host login:\x1b[D", "login:", false },
        { "text right of the cursor is ignored", "login: xyz\x1b[3D", "login:", true },
        { "a prompt ending above 0x7F never matches", "nom\xe9", "nom\xe9", false },
        { "bytes above 0x7F after the prompt are trimmed", "login:\xa0\xa0", "login:", true },
        { "control bytes after the prompt are trimmed", "login:\x01", "login:", true },
        { "letters of the code page keep their case", "\xc9t\xe9:", "\xe9t\xe9:", false },
        { "prompt longer than the line", "word:", "password:", false },
        { "empty prompt and a visible character", "x", "", true },
        { "empty prompt and blanks only", "   ", "", false },
        { "no prompt, cursor in column 2", "ab", nullptr, false },
        { "no prompt, cursor in column 3", "abc", nullptr, true },
        { "no prompt, blanks up to column 3", "   ", nullptr, true },
        { "no prompt, cursor on a new line", "abc\r\n", nullptr, false },
        { "cursor on a new line", "login:\r\n", "login:", false },
        { "nothing on the screen", "", "", false },
    };
    for (const Case& c : cases) {
        Reset();
        Feed(c.screen);
        // Null and empty both give length 0, so it is the pointer that tells them apart.
        int length = c.prompt ? (int)strlen(c.prompt) : 0;
        EXPECT_EQ(CursorLineEndsWithPrompt(terminal, c.prompt, length), c.match) << c.name;
    }
}

TEST_F(AutoLoginTest, StepsAnswerOnePromptEach)
{
    struct Step {
        const char* fed;
        const char* writes;     // all writes so far
    };
    struct Case {
        const char* name;
        const char* texts[4];   // login prompt, user ID, password prompt, password
        std::vector<Step> steps;
        // Phases counted as answered. This can exceed the number of writes, as a matched prompt
        // with no text to send still counts.
        int answered;
        bool pendingAfter;
    };
    // With a null password prompt, "login: " already puts the cursor past column 3, yet the first
    // step writes only "u|"; the password follows at the next step with nothing fed. A lone
    // password prompt gets a single try: "xyz" ends the login with 0 answered, "Password: " gives
    // 1. That answer bypasses RecordAnswer, which would leave a '|' even for empty text.
    const Case cases[] = {
        { "all four missing: the first step only ends it", {}, { { "login: ", "" } }, 0, false },
        { "login, then password",
          { "login:", "vxuser", "password:", "pw" },
          { { "Welcome\r\n", "" }, { "login: ", "vxuser|" }, { "", "vxuser|" },
            { "\r\nPassword: ", "vxuser|pw|" } },
          2, false },
        { "the password phase starts at the next step",
          { "login:", "u", nullptr, "pw" },
          { { "login: ", "u|" }, { "", "u|pw|" } }, 2, false },
        { "a user ID alone waits for column 3",
          { nullptr, "u", nullptr, nullptr },
          { { "ab", "" }, { "c", "u|" }, { "", "u|" } }, 1, false },
        { "a password prompt alone ends at its first step",
          { nullptr, nullptr, "password:", nullptr },
          { { "xyz", "" }, { "Password: ", "" } }, 0, false },
        { "a password prompt alone that matches sends Enter",
          { nullptr, nullptr, "password:", nullptr },
          { { "Password: ", "" } }, 1, false },
        { "a password alone waits for column 3",
          { nullptr, nullptr, nullptr, "pw" },
          { { "ab", "" }, { "c", "pw|" } }, 1, false },
        { "the prompt is not there yet",
          { "login:", "u", "password:", "pw" },
          { { "Welcome\r\n", "" }, { "login", "" } }, 0, true },
        { "a missing answer still ends its phase",
          { "login:", nullptr, "password:", "pw" },
          { { "login: ", "" }, { "\r\npassword:", "pw|" } }, 2, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Set() stores the new texts without entering the lock, so it has to come while no
        // CAutoLogin is at work on them.
        autoLogin.Set(c.texts);
        g_answered = 0;
        CAutoLogin login(&autoLogin.places);
        std::string writes;
        for (const Step& s : c.steps) {
            Feed(s.fed);
            login.Step(terminal, owner, RecordAnswer, &writes);
            EXPECT_EQ(writes, s.writes) << "after \"" << s.fed << "\"";
        }
        EXPECT_EQ(g_answered, c.answered);
        EXPECT_EQ(login.IsPending(), c.pendingAfter);
        // A finished login has freed its texts and nulled their slots; one still waiting must not
        // have.
        EXPECT_EQ(autoLogin.Cleared(), !c.pendingAfter);
    }
}

TEST_F(AutoLoginTest, NothingIsPendingWithoutPlacesOrLock)
{
    AUTOLOGIN_PLACES noLock = autoLogin.places;
    noLock.lock = nullptr;
    AUTOLOGIN_PLACES noPlaces = { nullptr, nullptr, nullptr, nullptr, autoLogin.places.lock };
    EXPECT_FALSE(CAutoLogin(nullptr).IsPending());
    EXPECT_FALSE(CAutoLogin(&noLock).IsPending());
    EXPECT_FALSE(CAutoLogin(&noPlaces).IsPending());
    // No text was set here, so empty slots alone do not end a login; that takes a Step().
    EXPECT_TRUE(CAutoLogin(&autoLogin.places).IsPending());
}

// The prompt is split around the cancel: "log" and "in: " together do match "login:", so a login
// that survived Cancel() would write "vxuser|".
TEST_F(AutoLoginTest, CancelWhileTheLoginPromptIsAwaited)
{
    const char* given[4] = { "login:", "vxuser", "password:", "pw" };
    autoLogin.Set(given);
    CAutoLogin login(&autoLogin.places);
    std::string writes;
    Feed("log");
    login.Step(terminal, owner, RecordAnswer, &writes);
    login.Cancel();
    EXPECT_TRUE(autoLogin.Cleared());
    Feed("in: ");
    login.Step(terminal, owner, RecordAnswer, &writes);
    EXPECT_EQ(writes, "");
    EXPECT_FALSE(login.IsPending());
    EXPECT_EQ(g_answered, 0);
}

struct StepLoop {
    CAutoLogin* login;
    CTerminal* terminal;
    std::string writes;
};

// Steps without a pause until the login is no longer pending. No owner is passed: the test thread
// waits for this one without handling messages, so a message sent to its window would block both.
DWORD WINAPI StepUntilDone(LPVOID param)
{
    StepLoop* loop = (StepLoop*)param;
    while (loop->login->IsPending())
        loop->login->Step(loop->terminal, NULL, RecordAnswer, &loop->writes);
    return 0;
}

// The reader steps while this thread cancels at varying moments: each
// text is freed once, by one of them, and nothing is answered twice.
TEST_F(AutoLoginTest, CancelRacingTheReadersSteps)
{
    Feed("login: ");
    // The password prompt never appears on the terminal, so the reader cannot finish by itself:
    // Cancel() ends its loop, and "pw" must not turn up in the writes.
    const char* given[4] = { "login:", "u", "password:", "pw" };
    for (int i = 0; i < 200; i++) {
        autoLogin.Set(given);
        CAutoLogin login(&autoLogin.places);
        StepLoop loop = { &login, terminal, "" };
        HANDLE reader = CreateThread(NULL, 0, StepUntilDone, &loop, 0, NULL);
        ASSERT_NE(reader, nullptr);
        // The delay grows from 0 turns in round 0 to 9950 in round 199, which shifts the cancel
        // against the reader's steps. The volatile counter keeps the empty loop from being
        // optimized away.
        for (volatile int spin = 0; spin < i * 50; spin = spin + 1) {
        }
        login.Cancel();
        // The reader uses login and loop, which end with this round, so it has to be gone before
        // they are read or destroyed.
        WaitForSingleObject(reader, INFINITE);
        CloseHandle(reader);
        EXPECT_TRUE(autoLogin.Cleared()) << i;
        EXPECT_TRUE(loop.writes == "" || loop.writes == "u|") << i << ": " << loop.writes;
    }
}

}  // namespace
