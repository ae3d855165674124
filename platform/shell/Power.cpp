/*
 * Records power requirements in a fixed table of eight slots and counts the calls.
 * SetPowerRequirement fills a free slot and hands out a made-up handle, ReleasePowerRequirement
 * finds the slot by that handle and frees it, and GetRequiredPowerState searches the slots still
 * held. The counts keep held equal to requests minus refusals minus releases.
 */
#include "platform/win32.h"
#include "platform/shell/Power.h"

// Nothing here sleeps or dims, so the stand-in only keeps account of what
// was asked, for tests, and says so on the debug channel for tests that
// watch the program from outside (WINEDEBUG=+debugstr).
struct PowerRequirement {
    HANDLE handle;
    CEDEVICE_POWER_STATE state;
    WCHAR device[32];
};

static PowerRequirement g_requirements[8];
static POWER_STANDIN_STATE g_power;
static ULONG_PTR g_nextHandle = 0x7E10;

static BOOL RefusedByStandInSetting()
{
    DWORD fail = 0;
    DWORD size = sizeof fail;
    LONG result = RegGetValueW(HKEY_CURRENT_USER, POWER_STANDIN_KEY, POWER_STANDIN_FAIL,
                               RRF_RT_REG_DWORD, NULL, &fail, &size);
    return result == ERROR_SUCCESS && fail != 0;
}

static PowerRequirement* FreeSlot()
{
    for (PowerRequirement& r : g_requirements) {
        if (!r.handle)
            return &r;
    }
    return NULL;
}

static void Report(const char* call, const WCHAR* device, int state, HANDLE result)
{
    char line[128];
    wsprintfA(line, "%s %ls D%d -> %lx\n", call, device ? device : L"", state,
              (unsigned long)(ULONG_PTR)result);
    OutputDebugStringA(line);
}

HANDLE WINAPI SetPowerRequirement(PVOID device, CEDEVICE_POWER_STATE state,
    ULONG, PVOID, ULONG)
{
    g_power.requests++;
    PowerRequirement* slot = FreeSlot();
    if (!device || state < D0 || state > D4 || !slot || RefusedByStandInSetting()) {
        g_power.refusals++;
        // A full table decides the error code even when the arguments are bad too.
        SetLastError(slot ? ERROR_INVALID_PARAMETER : ERROR_NOT_ENOUGH_MEMORY);
        Report("SetPowerRequirement", (const WCHAR*)device, state, NULL);
        return NULL;
    }
    // Stepped before use, so the first handle is 0x7E14, and a released handle does not match the
    // slot's next holder.
    g_nextHandle += 4;
    slot->handle = (HANDLE)g_nextHandle;
    slot->state = state;
    lstrcpynW(slot->device, (const WCHAR*)device, ARRAYSIZE(slot->device));
    g_power.held++;
    Report("SetPowerRequirement", slot->device, state, slot->handle);
    return slot->handle;
}

DWORD WINAPI ReleasePowerRequirement(HANDLE requirement)
{
    for (PowerRequirement& r : g_requirements) {
        // Free slots hold a NULL handle, so without the first test a NULL argument would match one
        // and lower held.
        if (requirement && r.handle == requirement) {
            Report("ReleasePowerRequirement", r.device, r.state, requirement);
            r.handle = NULL;
            g_power.releases++;
            g_power.held--;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_INVALID_PARAMETER;
}

void WINAPI SystemIdleTimerReset()
{
    g_power.idleTimerResets++;
    OutputDebugStringA("SystemIdleTimerReset\n");
}

void GetPowerStandInState(POWER_STANDIN_STATE* state)
{
    if (state)
        *state = g_power;
}

CEDEVICE_POWER_STATE GetRequiredPowerState(LPCWSTR device)
{
    // A lower number is a fuller power state, so D0 wins over D2. Unspecified is -1, below D0, and
    // needs its own test or nothing could replace it.
    CEDEVICE_POWER_STATE best = PwrDeviceUnspecified;
    for (const PowerRequirement& r : g_requirements) {
        if (r.handle && device && lstrcmpiW(r.device, device) == 0 &&
            (best == PwrDeviceUnspecified || r.state < best))
            best = r.state;
    }
    return best;
}
