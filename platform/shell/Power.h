// Device power calls: power requirements and the system idle timer.
#pragma once
#include "platform/win32.h"

enum CEDEVICE_POWER_STATE {
    PwrDeviceUnspecified = -1,
    D0 = 0,
    D1,
    D2,
    D3,
    D4,
    PwrDeviceMaximum
};

#define POWER_NAME   0x00000001
#define POWER_FORCE  0x00001000

HANDLE WINAPI SetPowerRequirement(PVOID device, CEDEVICE_POWER_STATE state,
    ULONG deviceFlags, PVOID systemState, ULONG stateFlags);
DWORD WINAPI ReleasePowerRequirement(HANDLE requirement);
void WINAPI SystemIdleTimerReset();

// Stand-in setting: a non-zero DWORD "FailSetPowerRequirement" under this
// HKCU key makes SetPowerRequirement refuse (return NULL).
#define POWER_STANDIN_KEY  L"Software\\Wine-standin\\Power"
#define POWER_STANDIN_FAIL L"FailSetPowerRequirement"

// What the stand-in has seen, for tests.
struct POWER_STANDIN_STATE {
    LONG requests;         // SetPowerRequirement calls
    LONG refusals;         // of which returned NULL
    LONG releases;         // successful ReleasePowerRequirement calls
    LONG held;             // requirements now held
    LONG idleTimerResets;  // SystemIdleTimerReset calls
};

void GetPowerStandInState(POWER_STANDIN_STATE* state);

// The state held for a device name (the best of its live requirements),
// or PwrDeviceUnspecified when none is held.
CEDEVICE_POWER_STATE GetRequiredPowerState(LPCWSTR device);
