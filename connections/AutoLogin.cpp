#include "platform/win32.h"
#include "connections/AutoLogin.h"
#include <cstring>
#include "connections/AsciiText.h"
#include "terminal/AnsiBuffer.h"
#include "terminal/SessionEvent.h"
#include "terminal/Terminal.h"

namespace {

// Prompts are matched against the line with its tail trimmed: a byte is
// blank when, as a signed 8-bit number, it is 32 or less, which takes the
// blank, every control and every byte from 0x80 up.
int TrimmedLength(const char* text, int n)
{
    while (n > 0 && (signed char)text[n - 1] <= 32)
        n--;
    return n;
}

const char* TextAt(char** place)
{
    return place ? *place : NULL;
}

int TextLength(const char* text)
{
    return text ? (int)strlen(text) : 0;
}

// Call with the terminal locked.
BOOL LineEndsWithPrompt(const CTerminal* t, const char* prompt, int promptLength)
{
    int row = t->m_nCursorLine - t->m_nScreenTop;
    if (row < 0 || row >= t->m_nRows)
        return FALSE;
    const CTermLine* line = t->m_nCursorLine >= 0 && t->m_nCursorLine < t->m_lines.count
                                ? t->m_lines.data[t->m_nCursorLine]
                                : NULL;
    if (!prompt)
        return line && t->m_nCursorColumn >= 3;
    if (!line || line->length < 1)
        return FALSE;
    int n = TrimmedLength(line->chars, line->length);
    if (n > 0 && t->m_nCursorColumn < n)
        n = TrimmedLength(line->chars, t->m_nCursorColumn);
    if (n == 0 || promptLength > n)
        return FALSE;
    return EqualIgnoringAsciiCase(line->chars + n - promptLength, prompt, promptLength);
}

}  // namespace

CAutoLogin::CAutoLogin(const AUTOLOGIN_PLACES* places) : m_places(), m_bDone(TRUE)
{
    if (places && places->lock &&
        (places->loginPrompt || places->userId || places->passwordPrompt || places->password)) {
        m_places = *places;
        m_bDone = FALSE;
    }
}

BOOL CAutoLogin::IsPending()
{
    if (!m_places.lock)
        return FALSE;
    EnterCriticalSection(m_places.lock);
    BOOL pending = !m_bDone;
    LeaveCriticalSection(m_places.lock);
    return pending;
}

// The event goes out after the lock is given back: the main window answers
// it by sending Enter, and its own cancel must never wait on this thread.
void CAutoLogin::Step(CTerminal* terminal, HWND owner, AutoLoginWriter write, void* session)
{
    if (!m_places.lock)
        return;
    EnterCriticalSection(m_places.lock);
    BOOL answered = FALSE;
    if (!m_bDone) {
        BOOL loginPhase = TextAt(m_places.loginPrompt) || TextAt(m_places.userId);
        answered = loginPhase
                       ? Answer(terminal, m_places.loginPrompt, m_places.userId, write, session)
                       : StepPassword(terminal, write, session);
    }
    LeaveCriticalSection(m_places.lock);
    if (answered)
        SendMessageW(owner, WM_SESSION_EVENT, SE_AUTOLOGIN_ANSWERED, 0);
}

void CAutoLogin::FreeTexts()
{
    FreeAutoLoginTexts(&m_places);
}

void CAutoLogin::Cancel()
{
    if (!m_places.lock)
        return;
    EnterCriticalSection(m_places.lock);
    Finish();
    LeaveCriticalSection(m_places.lock);
}

BOOL CAutoLogin::StepPassword(CTerminal* terminal, AutoLoginWriter write, void* session)
{
    BOOL answered = FALSE;
    if (TextAt(m_places.passwordPrompt) || TextAt(m_places.password))
        answered = Answer(terminal, m_places.passwordPrompt, m_places.password, write, session);
    if (!TextAt(m_places.password))
        Finish();
    return answered;
}

// A missing prompt means "any line once the cursor is in column 3".
BOOL CAutoLogin::Answer(CTerminal* terminal, char** prompt, char** answer, AutoLoginWriter write,
                        void* session)
{
    const char* promptText = TextAt(prompt);
    if (!CursorLineEndsWithPrompt(terminal, promptText, TextLength(promptText)))
        return FALSE;
    const char* answerText = TextAt(answer);
    if (answerText)
        write(session, answerText, TextLength(answerText));
    WipeAndFreeText(prompt);
    WipeAndFreeText(answer);
    return TRUE;
}

void CAutoLogin::Finish()
{
    m_bDone = TRUE;
    FreeTexts();
}

BOOL CursorLineEndsWithPrompt(CTerminal* terminal, const char* prompt, int promptLength)
{
    terminal->Lock();
    BOOL match = LineEndsWithPrompt(terminal, prompt, promptLength);
    terminal->Unlock();
    return match;
}

void FreeAutoLoginTexts(const AUTOLOGIN_PLACES* places)
{
    if (!places || !places->lock)
        return;
    EnterCriticalSection(places->lock);
    WipeAndFreeText(places->loginPrompt);
    WipeAndFreeText(places->userId);
    WipeAndFreeText(places->passwordPrompt);
    WipeAndFreeText(places->password);
    LeaveCriticalSection(places->lock);
}
