// Keeping the device awake while a session runs: the backlight's power
// requirement (or, when the system refuses it, backlight time-outs forced
// to 0 for the time being) and a timer that resets the idle timer before
// the device would power off.
#include "platform/win32.h"
#include <algorithm>
#include "app/VexaroDlg.h"
#include "platform/shell/Power.h"
#include "terminal/RegistryValue.h"

namespace {

const WCHAR kBacklightKey[] = L"ControlPanel\\Backlight";
const WCHAR kPowerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Power";
const WCHAR kBatteryTimeout[] = L"BatteryTimeout";
const WCHAR kACTimeout[] = L"ACTimeout";

// Milliseconds of timer per second of the power-off time-out: the tick
// comes well before the device powers off.
const UINT kMsPerTimeoutSecond = 800;

// 0 when the value is missing or is no 4-byte value.
DWORD ReadDword(HKEY key, LPCWSTR name)
{
    DWORD value;
    return ReadRegistryDword(key, name, &value) ? value : 0;
}

void WriteDword(HKEY key, LPCWSTR name, DWORD value)
{
    RegSetValueExW(key, name, 0, REG_DWORD, (const BYTE*)&value, sizeof value);
}

// The system reads the backlight time-outs again when this event is set.
void SignalBacklightChange()
{
    HANDLE event = CreateEventW(NULL, FALSE, FALSE, L"BackLightChangeEvent");
    if (!event)
        return;
    SetEvent(event);
    CloseHandle(event);
}

} // namespace

void CVexaroDlg::OnNoPowerSave()
{
    KeepAwake(m_nKeepAwakeTimer != 0);
}

void CVexaroDlg::KeepAwake(BOOL stop)
{
    if (stop) {
        if (m_hPowerRequirement) {
            ReleasePowerRequirement(m_hPowerRequirement);
            m_hPowerRequirement = NULL;
        }
        RestoreBacklight();
        if (m_nKeepAwakeTimer) {
            KillTimer(m_nKeepAwakeTimer);
            m_nKeepAwakeTimer = 0;
        }
        return;
    }
    if (!m_hPowerRequirement) {
        m_hPowerRequirement = SetPowerRequirement((PVOID)L"BKL1:", D0, POWER_NAME, NULL, 0);
        if (!m_hPowerRequirement && !m_dwSavedBatteryTimeout && !m_dwSavedACTimeout)
            ForceBacklightOn();
    }
    SystemIdleTimerReset();
    UINT period = GetKeepAwakePeriod();
    if (period)
        m_nKeepAwakeTimer = (UINT)SetTimer(IDT_KEEP_AWAKE, period);
}

UINT CVexaroDlg::GetKeepAwakePeriod()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPowerKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD battery = ReadDword(key, L"BattPowerOff");
    DWORD external = ReadDword(key, L"ExtPowerOff");
    RegCloseKey(key);
    DWORD seconds = !battery ? external : !external ? battery : std::min(battery, external);
    // Beyond the longest timer a window can have, that one will do.
    ULONGLONG ms = (ULONGLONG)seconds * kMsPerTimeoutSecond;
    return ms > USER_TIMER_MAXIMUM ? USER_TIMER_MAXIMUM : (UINT)ms;
}

// Only the time-outs that were not 0 are forced, so only those come back.
void CVexaroDlg::ForceBacklightOn()
{
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kBacklightKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      &key) != ERROR_SUCCESS)
        return;
    m_dwSavedBatteryTimeout = ReadDword(key, kBatteryTimeout);
    m_dwSavedACTimeout = ReadDword(key, kACTimeout);
    if (m_dwSavedBatteryTimeout)
        WriteDword(key, kBatteryTimeout, 0);
    if (m_dwSavedACTimeout)
        WriteDword(key, kACTimeout, 0);
    RegCloseKey(key);
    if (m_dwSavedBatteryTimeout || m_dwSavedACTimeout)
        SignalBacklightChange();
}

void CVexaroDlg::RestoreBacklight()
{
    if (!m_dwSavedBatteryTimeout && !m_dwSavedACTimeout)
        return;
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kBacklightKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        if (m_dwSavedBatteryTimeout)
            WriteDword(key, kBatteryTimeout, m_dwSavedBatteryTimeout);
        if (m_dwSavedACTimeout)
            WriteDword(key, kACTimeout, m_dwSavedACTimeout);
        RegCloseKey(key);
        SignalBacklightChange();
    }
    m_dwSavedBatteryTimeout = 0;
    m_dwSavedACTimeout = 0;
}
