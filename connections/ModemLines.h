// What the modem session and the New Modem dialog ask the telephony line
// services alike: the line devices that can make a data-modem call, the
// variable-size answers and their checked string parts, and a modem's
// line configuration kept in the registry under "Modems\<line name>".
#pragma once
#include "platform/win32.h"
#include <functional>
#include <vector>
#include "platform/tapi/Tapi.h"

const int MODEM_NAME_SIZE = 128;
// A device count beyond this is taken as a damaged answer and cut.
const DWORD MODEM_MAX_DEVICES = 256;
const WCHAR MODEM_DEVICE_CLASS[] = L"comm/datamodem";

// Asks into buffer (its size as dwTotalSize): on "too small" 512 bytes
// more, on success with a larger needed size that size, two calls at most.
// The buffer keeps its last size. FALSE when no call gave a whole answer.
BOOL AskGrowing(std::vector<BYTE>* buffer, const std::function<LONG(BYTE*)>& ask);

// The string part of a VARSTRING answer in a buffer of that size, when it
// lies inside both the used size and the buffer.
BOOL GetVarStringPart(const BYTE* answer, DWORD size, const BYTE** part, DWORD* partSize);

// The line name of a LINEDEVCAPS answer in a buffer of that size: empty
// unless it lies inside the used size and the buffer; cut to fit and
// always terminated.
void GetLineName(const BYTE* caps, DWORD size, WCHAR (&name)[MODEM_NAME_SIZE]);

// Calls found(device, line name) in device order for each device below
// count (at most MODEM_MAX_DEVICES) that negotiates an API version from 2.0
// to 3.0 and whose bearer modes hold voice or data and media modes data
// modem; found returns FALSE to stop. The name is read only from inside the
// answer and always terminated; it may be empty.
void ForEachDataModemLine(HLINEAPP app, DWORD count,
                          const std::function<BOOL(DWORD device, LPCWSTR name)>& found);

// The configuration saved for the modem of that name (none for a line
// without a name) when it belongs to the device. A saved one that does not (empty, unreadable, another
// device) is deleted with its key. FALSE without one.
BOOL ReadSavedDeviceConfig(LPCWSTR modemName, DWORD device, std::vector<BYTE>* config);
BOOL SaveDeviceConfig(LPCWSTR modemName, DWORD device, const BYTE* config, DWORD size);
