// Chooses items of the tracked pop-up menus of this process with xdotool,
// from a thread of its own: the thread that tracks a menu is inside the
// menu's loop until an item is chosen.
#pragma once
#include "platform/win32.h"
#include <string>
#include <vector>
#include "ui_test.h"

#ifndef MN_GETHMENU
#define MN_GETHMENU 0x01E1
#endif

class CMenuChooser
{
public:
    // Clicks first (when not NULL) and then, one by one, the item of each
    // label in the first shown menu that holds it; a label with a "?" in
    // front is only waited for, and "{Escape}" presses Escape instead.
    // screenshot: a host path for a picture of the screen taken before the
    // last label is clicked, or empty.
    CMenuChooser(const RECT* first, std::vector<std::string> labels,
                 const std::string& screenshot = "")
        : m_screenshot(screenshot), m_labels(std::move(labels)), m_bClickFirst(first != NULL)
    {
        if (first)
            m_first = *first;
        m_hThread = CreateThread(NULL, 0, Run, this, 0, NULL);
    }
    ~CMenuChooser()
    {
        WaitForSingleObject(m_hThread, 20000);
        CloseHandle(m_hThread);
    }
    // Pumps this thread's messages until every label was clicked.
    bool Done(DWORD timeoutMs = 15000)
    {
        PumpUntil([&] { return WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0; }, timeoutMs);
        return m_chosen == m_labels.size();
    }
    // Per label (UTF-8), the items of the menu it was found in: "~" in
    // front of a greyed one, "*" of a checked one, "-" a separator, each
    // followed by "|".
    std::vector<std::string> m_menus;

private:
    struct Search
    {
        const std::string* label;
        HWND window;
        HMENU menu;
        int position;
        std::string seen;
    };

    static void MoveTo(POINT at)
    {
        char args[64];
        wsprintfA(args, "mousemove %d %d", (int)at.x, (int)at.y);
        RunHost("xdotool", args, true);
        Sleep(200);
    }

    static BOOL CALLBACK Visit(HWND hwnd, LPARAM context)
    {
        Search* s = (Search*)context;
        WCHAR name[16];
        if (!IsWindowVisible(hwnd) || !GetClassNameW(hwnd, name, 16) || lstrcmpW(name, L"#32768"))
            return TRUE;
        HMENU menu = (HMENU)SendMessageW(hwnd, MN_GETHMENU, 0, 0);
        s->seen.clear();
        for (int i = 0; menu && i < GetMenuItemCount(menu); i++) {
            WCHAR wide[256] = {};
            GetMenuStringW(menu, i, wide, 256, MF_BYPOSITION);
            char text[512];
            WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, NULL, NULL);
            MENUITEMINFOW info = {sizeof info};
            info.fMask = MIIM_FTYPE | MIIM_STATE;
            GetMenuItemInfoW(menu, i, TRUE, &info);
            if (info.fType & MFT_SEPARATOR) {
                s->seen += "-|";
                continue;
            }
            s->seen += std::string(info.fState & MFS_GRAYED ? "~" : "") +
                       (info.fState & MFS_CHECKED ? "*" : "") + text + "|";
            if (*s->label == text && !s->window) {
                s->window = hwnd;
                s->menu = menu;
                s->position = i;
            }
        }
        return s->window == NULL;
    }

    // A label not found leaves the menus open, and their loop would hold
    // the test's thread for ever.
    static DWORD WINAPI Run(LPVOID self)
    {
        CMenuChooser* c = (CMenuChooser*)self;
        if (!c->ChooseAll())
            RunHost("xdotool", "key Escape Escape Escape", true);
        return 0;
    }

    bool ChooseAll()
    {
        CMenuChooser* c = this;
        if (c->m_bClickFirst && !ClickAt(CenterOf(c->m_first)))
            return false;
        for (const std::string& label : c->m_labels) {
            if (label == "{Escape}") {
                Sleep(300);
                if (!RunHost("xdotool", "key Escape", true))
                    return false;
                c->m_menus.push_back(label);
                c->m_chosen++;
                continue;
            }
            bool waitOnly = label[0] == '?';
            std::string wanted = waitOnly ? label.substr(1) : label;
            Search s = {&wanted, NULL, NULL, 0};
            for (int tries = 0; tries < 100 && !s.window; tries++) {
                Sleep(100);
                EnumWindows(Visit, (LPARAM)&s);
            }
            c->m_menus.push_back(s.seen);
            RECT item;
            if (!s.window || !GetMenuItemRect(s.window, s.menu, s.position, &item))
                return false;
            if (waitOnly) {
                m_chosen++;
                continue;
            }
            // The item shows selected before the click, as a pen would.
            Sleep(200);
            if (&label == &m_labels.back() && !m_screenshot.empty()) {
                MoveTo(CenterOf(item));
                RunHost("import", ("-window root " + m_screenshot).c_str(), true);
            }
            if (!ClickAt(CenterOf(item)))
                return false;
            c->m_chosen++;
        }
        return true;
    }

    std::string m_screenshot;
    std::vector<std::string> m_labels;
    bool m_bClickFirst;
    RECT m_first = {};
    size_t m_chosen = 0;
    HANDLE m_hThread;
};
