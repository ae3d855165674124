// Points the program's address-book root (and so its SSH key folder) at a
// host folder of the caller's for as long as the object lives; the value
// before is put back afterwards.
#pragma once
#include "platform/win32.h"
#include <string>

class CSshPeerKeyRoot
{
public:
    CSshPeerKeyRoot() = default;
    ~CSshPeerKeyRoot();
    CSshPeerKeyRoot(const CSshPeerKeyRoot&) = delete;
    CSshPeerKeyRoot& operator=(const CSshPeerKeyRoot&) = delete;

    // The key folder (root/ssh_keys) is made at once; false when it cannot be.
    bool Set(const std::string& hostRoot);
    void Restore();

private:
    bool m_set = false;
    bool m_hadRoot = false;
    WCHAR m_saved[MAX_PATH] = {};
};
