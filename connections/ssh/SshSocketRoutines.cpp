/*
 * Obtains address and host name text from Winsock, IPv4 only, and reports through a CAnsiBuffer.
 */
#include "platform/win32.h"
#include <cstring>
#include "connections/ssh/SshSocketRoutines.h"

BOOL GetSocketLocalAddress(SOCKET socket, CAnsiBuffer* text)
{
    // Cleared first, so a failure leaves no earlier address behind.
    text->Replace("");
    sockaddr_in local = {};
    int size = sizeof local;
    if (getsockname(socket, (sockaddr*)&local, &size) != 0 || local.sin_family != AF_INET)
        return FALSE;
    const char* dotted = inet_ntoa(local.sin_addr);
    if (!dotted)
        return FALSE;
    text->Replace(dotted);
    return TRUE;
}

BOOL ReverseLookupHost(CAnsiBuffer* text)
{
    if (!text->text || !text->text[0])
        return FALSE;
    unsigned long address = inet_addr(text->text);
    if (address == INADDR_NONE)
        return FALSE;
    hostent* host = gethostbyaddr((const char*)&address, sizeof address, AF_INET);
    if (!host || !host->h_name || !strchr(host->h_name, '.'))
        return FALSE;
    text->Replace(host->h_name);
    return TRUE;
}
