/*
 * Carries the worker's requests to the owner window and manages the text blocks inside them. A
 * block is a new[] array owned by one CAnsiBuffer: MoveText passes ownership on, and WipeText ends
 * it after overwriting.
 */
#include "platform/win32.h"
#include <cstdio>
#include "connections/ssh/SshEvents.h"

CPromptRequest::CPromptRequest(const char* promptText, DWORD promptFlags)
    : prompt(), answer(), flags(promptFlags)
{
    prompt.Assign(promptText);
}

CPromptRequest::~CPromptRequest()
{
    WipeAnswer();
}

void CPromptRequest::WipeAnswer()
{
    WipeText(&answer);
}

CTerminalRequest::CTerminalRequest()
    : terminalType(), columns(0), rows(0), width(0), height(0)
{
    terminalType.Assign("vt100");
}

// The preset IDCANCEL means that a box nobody answers reads as cancelled.
CMessageBoxRequest::CMessageBoxRequest(const char* boxText, const char* boxCaption,
                                       UINT boxFlags)
    : text(), caption(), flags(boxFlags), result(IDCANCEL)
{
    text.Assign(boxText);
    caption.Assign(boxCaption);
}

LRESULT SendSshEvent(HWND owner, int code, LPARAM argument)
{
    // Blocks until the window's thread has handled the message, so argument may point to a record
    // on the caller's stack.
    return SendMessageW(owner, WM_SSH_EVENT, (WPARAM)code, argument);
}

LRESULT SendSshText(HWND owner, int code, const char* text)
{
    return SendSshEvent(owner, code, (LPARAM)text);
}

void WipeText(CAnsiBuffer* text)
{
    // Clears the whole capacity, not just up to the NUL, so remains of a longer earlier text go as
    // well.
    if (text->text)
        SecureZeroMemory(text->text, text->capacity);
    delete[] text->text;
    text->text = NULL;
    text->capacity = 0;
}

BOOL FormatText(CAnsiBuffer* text, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    BOOL done = FormatTextV(text, format, args);
    va_end(args);
    return done;
}

BOOL FormatTextV(CAnsiBuffer* text, const char* format, va_list args)
{
    // Measuring uses up a va_list, so it works on a copy and leaves args for the second pass. The
    // arguments must not point into text itself, whose old block is given up in between.
    va_list measure;
    va_copy(measure, args);
    int n = vsnprintf(NULL, 0, format, measure);
    va_end(measure);
    text->Assign(NULL);
    if (n < 0)
        return FALSE;
    text->text = new char[n + 1];
    if (!text->text)
        return FALSE;
    text->capacity = n + 1;
    vsnprintf(text->text, n + 1, format, args);
    return TRUE;
}

void MoveText(CAnsiBuffer* target, CAnsiBuffer* source)
{
    // Target and source must be different buffers; with the same one, this wipe would destroy the
    // text to be moved.
    WipeText(target);
    target->text = source->text;
    target->capacity = source->capacity;
    source->text = NULL;
    source->capacity = 0;
}

BOOL TakeStoredPassword(CAnsiBuffer* slot, CAnsiBuffer* answer)
{
    if (!slot)
        return FALSE;
    if (!slot->text || !slot->text[0]) {
        WipeText(slot);
        return FALSE;
    }
    // Leaves the slot empty, so the next call returns FALSE.
    MoveText(answer, slot);
    return TRUE;
}
