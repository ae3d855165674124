// The telephony line calls the program makes, in the device's Unicode
// forms and TAPI 2.x layouts, over a Hayes-style modem on a COM port.
//
// Line devices come from HKEY_CURRENT_USER "Software\Wine-standin\TAPI\Lines",
// one subkey a line, "0", "1", ... in device order (the first missing
// number ends the list):
//   "Name" (REG_SZ): the line name; a name holding "\" is refused and the
//       line is not offered (the program keys its settings by it);
//   "Port" (DWORD): the COM port number;
//   "Kind" (REG_SZ): "data" (the default) or "voice" (no data-modem media);
//   "Init" (REG_SZ): the initialisation commands, separated by "|"
//       ("ATZ|ATE0V1Q0X4" when missing), each of which must answer OK;
//   "DialPrefix" (REG_SZ): "ATDT" when missing;
//   "DialTimeout" (DWORD, ms): how long a dial waits for its result (60000);
//   "GuardTime" (DWORD, ms): the escape guard time (1000);
//   "NoOptions" (DWORD): not 0 makes lineConfigDialogEdit unavailable.
// "Initialize" (REG_SZ) "fail" under "Software\Wine-standin\TAPI" makes
// lineInitialize fail, as a device whose telephony service is down.
// The device configuration of "comm/datamodem" is TAPI_DEVICE_CONFIG below;
// lineSetDevConfig keeps it for the rest of the process.
//
// Callbacks run on the thread that called lineInitialize, from its message
// loop; no callback comes after lineShutdown, which any thread may call,
// also from inside a callback. A line is open at most once on the machine:
// a second lineOpen, also from another process, gives LINEERR_ALLOCATED.
// A call is hung up by dropping DTR where the port allows it, else by the
// guard time, "+++", the guard time and "ATH0".
#pragma once
#include "platform/win32.h"

typedef DWORD HLINEAPP;
typedef DWORD HLINE;
typedef DWORD HCALL;

typedef void(CALLBACK* LINECALLBACK)(DWORD hDevice, DWORD dwMessage, DWORD_PTR dwInstance,
                                     DWORD_PTR dwParam1, DWORD_PTR dwParam2,
                                     DWORD_PTR dwParam3);

// Messages.
#define LINE_CALLSTATE 2
#define LINE_CLOSE 3
#define LINE_LINEDEVSTATE 8
#define LINE_REPLY 12

// Call states.
#define LINECALLSTATE_IDLE 0x00000001
#define LINECALLSTATE_DIALING 0x00000010
#define LINECALLSTATE_BUSY 0x00000040
#define LINECALLSTATE_SPECIALINFO 0x00000080
#define LINECALLSTATE_CONNECTED 0x00000100
#define LINECALLSTATE_DISCONNECTED 0x00004000

// Disconnect modes.
#define LINEDISCONNECTMODE_NORMAL 0x00000001
#define LINEDISCONNECTMODE_UNKNOWN 0x00000002
#define LINEDISCONNECTMODE_REJECT 0x00000004
#define LINEDISCONNECTMODE_PICKUP 0x00000008
#define LINEDISCONNECTMODE_FORWARDED 0x00000010
#define LINEDISCONNECTMODE_BUSY 0x00000020
#define LINEDISCONNECTMODE_NOANSWER 0x00000040
#define LINEDISCONNECTMODE_BADADDRESS 0x00000080
#define LINEDISCONNECTMODE_UNREACHABLE 0x00000100
#define LINEDISCONNECTMODE_CONGESTION 0x00000200
#define LINEDISCONNECTMODE_INCOMPATIBLE 0x00000400
#define LINEDISCONNECTMODE_UNAVAIL 0x00000800
#define LINEDISCONNECTMODE_NODIALTONE 0x00001000

// Line device states.
#define LINEDEVSTATE_RINGING 0x00000002
#define LINEDEVSTATE_CONNECTED 0x00000004
#define LINEDEVSTATE_DISCONNECTED 0x00000008
#define LINEDEVSTATE_OUTOFSERVICE 0x00000080
#define LINEDEVSTATE_MAINTENANCE 0x00000100
#define LINEDEVSTATE_REINIT 0x00040000

// Errors.
#define LINEERR_ALLOCATED 0x80000001
#define LINEERR_BADDEVICEID 0x80000002
#define LINEERR_INCOMPATIBLEAPIVERSION 0x8000000C
#define LINEERR_INVALAPPHANDLE 0x80000014
#define LINEERR_INVALCALLHANDLE 0x80000018
#define LINEERR_INVALCALLPARAMS 0x80000019
#define LINEERR_INVALCALLSELECT 0x8000001B
#define LINEERR_INVALCALLSTATE 0x8000001C
#define LINEERR_INVALDEVICECLASS 0x80000023
#define LINEERR_INVALLINEHANDLE 0x8000002B
#define LINEERR_INVALMEDIAMODE 0x8000002F
#define LINEERR_INVALPARAM 0x80000032
#define LINEERR_INVALPOINTER 0x80000035
#define LINEERR_NODEVICE 0x80000042
#define LINEERR_NOMEM 0x80000044
#define LINEERR_OPERATIONFAILED 0x80000048
#define LINEERR_OPERATIONUNAVAIL 0x80000049
#define LINEERR_RESOURCEUNAVAIL 0x8000004B
#define LINEERR_STRUCTURETOOSMALL 0x8000004D
#define LINEERR_UNINITIALIZED 0x80000050

// Modes and flags.
#define LINEBEARERMODE_VOICE 0x00000001
#define LINEBEARERMODE_DATA 0x00000008
#define LINEMEDIAMODE_INTERACTIVEVOICE 0x00000004
#define LINEMEDIAMODE_DATAMODEM 0x00000010
#define LINECALLPRIVILEGE_NONE 0x00000001
#define LINECALLPARAMFLAGS_IDLE 0x00000010
#define LINEADDRESSMODE_ADDRESSID 0x00000001
#define LINECALLSELECT_LINE 0x00000001
#define LINECALLSELECT_CALL 0x00000004
#define STRINGFORMAT_UNICODE 0x00000003
#define STRINGFORMAT_BINARY 0x00000004
#define LINEINITIALIZEEXOPTION_USEHIDDENWINDOW 0x00000001

#define TAPI_API_VERSION_LOW 0x00020000
#define TAPI_API_VERSION_HIGH 0x00030000

struct LINEEXTENSIONID {
    DWORD dwExtensionID0, dwExtensionID1, dwExtensionID2, dwExtensionID3;
};

struct LINEDIALPARAMS {
    DWORD dwDialPause, dwDialSpeed, dwDigitDuration, dwWaitForDialtone;
};

struct LINEDEVCAPS {
    DWORD dwTotalSize, dwNeededSize, dwUsedSize;
    DWORD dwProviderInfoSize, dwProviderInfoOffset;
    DWORD dwSwitchInfoSize, dwSwitchInfoOffset;
    DWORD dwPermanentLineID;
    DWORD dwLineNameSize, dwLineNameOffset;
    DWORD dwStringFormat;
    DWORD dwAddressModes, dwNumAddresses;
    DWORD dwBearerModes;
    DWORD dwMaxRate;
    DWORD dwMediaModes;
    DWORD dwGenerateToneModes, dwGenerateToneMaxNumFreq, dwGenerateDigitModes;
    DWORD dwMonitorToneMaxNumFreq, dwMonitorToneMaxNumEntries, dwMonitorDigitModes;
    DWORD dwGatherDigitsMinTimeout, dwGatherDigitsMaxTimeout;
    DWORD dwMedCtlDigitMaxListSize, dwMedCtlMediaMaxListSize, dwMedCtlToneMaxListSize;
    DWORD dwMedCtlCallStateMaxListSize;
    DWORD dwDevCapFlags, dwMaxNumActiveCalls, dwAnswerMode, dwRingModes, dwLineStates;
    DWORD dwUUIAcceptSize, dwUUIAnswerSize, dwUUIMakeCallSize, dwUUIDropSize;
    DWORD dwUUISendUserUserInfoSize, dwUUICallInfoSize;
    LINEDIALPARAMS MinDialParams, MaxDialParams, DefaultDialParams;
    DWORD dwNumTerminals, dwTerminalCapsSize, dwTerminalCapsOffset;
    DWORD dwTerminalTextEntrySize, dwTerminalTextSize, dwTerminalTextOffset;
    DWORD dwDevSpecificSize, dwDevSpecificOffset;
    DWORD dwLineFeatures;
    DWORD dwSettableDevStatus;
    DWORD dwDeviceClassesSize, dwDeviceClassesOffset;
    GUID PermanentLineGuid;
};

struct VARSTRING {
    DWORD dwTotalSize, dwNeededSize, dwUsedSize;
    DWORD dwStringFormat, dwStringSize, dwStringOffset;
};

struct LINECALLPARAMS {
    DWORD dwTotalSize;
    DWORD dwBearerMode, dwMinRate, dwMaxRate, dwMediaMode, dwCallParamFlags;
    DWORD dwAddressMode, dwAddressID;
    LINEDIALPARAMS DialParams;
    DWORD dwOrigAddressSize, dwOrigAddressOffset;
    DWORD dwDisplayableAddressSize, dwDisplayableAddressOffset;
    DWORD dwCalledPartySize, dwCalledPartyOffset;
    DWORD dwCommentSize, dwCommentOffset;
    DWORD dwUserUserInfoSize, dwUserUserInfoOffset;
    DWORD dwHighLevelCompSize, dwHighLevelCompOffset;
    DWORD dwLowLevelCompSize, dwLowLevelCompOffset;
    DWORD dwDevSpecificSize, dwDevSpecificOffset;
    DWORD dwPredictiveAutoTransferStates;
    DWORD dwTargetAddressSize, dwTargetAddressOffset;
    DWORD dwSendingFlowspecSize, dwSendingFlowspecOffset;
    DWORD dwReceivingFlowspecSize, dwReceivingFlowspecOffset;
    DWORD dwDeviceClassSize, dwDeviceClassOffset;
    DWORD dwDeviceConfigSize, dwDeviceConfigOffset;
    DWORD dwCallDataSize, dwCallDataOffset;
    DWORD dwNoAnswerTimeout;
    DWORD dwCallingPartyIDSize, dwCallingPartyIDOffset;
    DWORD dwAddressType;
};
static_assert(sizeof(LINECALLPARAMS) == 180, "call parameters of TAPI 3.0");
static_assert(sizeof(VARSTRING) == 24, "VARSTRING head");

struct LINEINITIALIZEEXPARAMS {
    DWORD dwTotalSize, dwNeededSize, dwUsedSize;
    DWORD dwOptions;
    HANDLE hEvent;
    DWORD dwCompletionKey;
};

// The device configuration blob of "comm/datamodem".
#define TAPI_DEVICE_CONFIG_VERSION 0x00010001
struct TAPI_DEVICE_CONFIG {
    DWORD dwVersion;
    DWORD dwSize;
    DWORD dwBaudRate;
    BYTE byteSize, parity, stopBits, flow;
    DWORD dwGuardTimeMs;
    WCHAR szInit[96];       // commands separated by '|'
};

LONG WINAPI lineInitialize(HLINEAPP* lphLineApp, HINSTANCE hInstance, LINECALLBACK lpfnCallback,
                           LPCWSTR lpszAppName, DWORD* lpdwNumDevs);
// Only the hidden-window option: callbacks as lineInitialize gives them.
LONG WINAPI lineInitializeExW(HLINEAPP* lphLineApp, HINSTANCE hInstance,
                              LINECALLBACK lpfnCallback, LPCWSTR lpszFriendlyAppName,
                              DWORD* lpdwNumDevs, DWORD* lpdwAPIVersion,
                              LINEINITIALIZEEXPARAMS* lpLineInitializeExParams);
LONG WINAPI lineShutdown(HLINEAPP hLineApp);
LONG WINAPI lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                                    DWORD dwAPIHighVersion, DWORD* lpdwAPIVersion,
                                    LINEEXTENSIONID* lpExtensionID);
LONG WINAPI lineGetDevCaps(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                           DWORD dwExtVersion, LINEDEVCAPS* lpLineDevCaps);
LONG WINAPI lineGetDevConfig(DWORD dwDeviceID, VARSTRING* lpDeviceConfig,
                             LPCWSTR lpszDeviceClass);
LONG WINAPI lineSetDevConfig(DWORD dwDeviceID, const void* lpDeviceConfig, DWORD dwSize,
                             LPCWSTR lpszDeviceClass);
LONG WINAPI lineConfigDialogEdit(DWORD dwDeviceID, HWND hwndOwner, LPCWSTR lpszDeviceClass,
                                 const void* lpDeviceConfigIn, DWORD dwSize,
                                 VARSTRING* lpDeviceConfigOut);
LONG WINAPI lineOpen(HLINEAPP hLineApp, DWORD dwDeviceID, HLINE* lphLine, DWORD dwAPIVersion,
                     DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
                     DWORD dwMediaModes, const LINECALLPARAMS* lpCallParams);
LONG WINAPI lineSetStatusMessages(HLINE hLine, DWORD dwLineStates, DWORD dwAddressStates);
LONG WINAPI lineMakeCall(HLINE hLine, HCALL* lphCall, LPCWSTR lpszDestAddress,
                         DWORD dwCountryCode, const LINECALLPARAMS* lpCallParams);
// The handle of a connected call's port for "comm/datamodem": a HANDLE the
// caller closes, then the port's name, in the binary string part.
LONG WINAPI lineGetID(HLINE hLine, DWORD dwAddressID, HCALL hCall, DWORD dwSelect,
                      VARSTRING* lpDeviceID, LPCWSTR lpszDeviceClass);
LONG WINAPI lineDrop(HCALL hCall, LPCSTR lpsUserUserInfo, DWORD dwSize);
LONG WINAPI lineDeallocateCall(HCALL hCall);
LONG WINAPI lineClose(HLINE hLine);
