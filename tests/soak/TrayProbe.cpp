// Wine's tray keeps one small window per icon (class "__winex11_tray_icon",
// or "__wine_tray_icon" where explorer draws the tray itself) whose user
// data points at the icon's record in the tray's process. The record holds,
// one after another: image, owner, the icon window itself, a flag, the
// tooltip window, state, id, callback message, display slot, then the
// tooltip text. The icon window's own handle anchors the layout; the owner
// before it and a tooltip window after it confirm it.
#include "TrayProbe.h"
#include <string.h>
#include <shellapi.h>
#include "Support.h"
#include "ZarnMsg.h"

namespace {

HWND g_witness;   // the owner of this process's TrayWitness icon, if any
const UINT kWitnessId = 77;

const char *const kIconClasses[] = {"__winex11_tray_icon", "__wine_tray_icon"};
const char *const kTrayClasses[] = {"__winex11_standalone_tray", "Shell_TrayWnd"};

bool HasClass(HWND w, const char *const *names, size_t n)
{
    char cls[64];
    if (!GetClassNameA(w, cls, sizeof cls))
        return false;
    for (size_t i = 0; i < n; i++)
        if (lstrcmpA(cls, names[i]) == 0)
            return true;
    return false;
}

struct Collect {
    std::vector<HWND> icons;
};

BOOL CALLBACK AddIconWindow(HWND w, LPARAM lp)
{
    if (HasClass(w, kIconClasses, 2))
        ((Collect *)lp)->icons.push_back(w);
    return TRUE;
}

BOOL CALLBACK ScanTopLevel(HWND w, LPARAM lp)
{
    AddIconWindow(w, lp);   // docked or hidden icons are top-level
    if (HasClass(w, kTrayClasses, 2))
        EnumChildWindows(w, AddIconWindow, lp);
    return TRUE;
}

bool IsTooltipWindow(HWND w)
{
    char cls[64];
    return IsWindow(w) && GetClassNameA(w, cls, sizeof cls) && lstrcmpiA(cls, "tooltips_class32") == 0;
}

// One pass over the icon windows; false with the reason when a record could
// not be read or understood.
bool ReadShellIconsOnce(HWND owner, std::vector<ShellIcon> *icons, std::string *why)
{
    icons->clear();
    Collect c;
    EnumWindows(ScanTopLevel, (LPARAM)&c);
    if (c.icons.empty()) {
        *why = "no icon window at all: the notification area cannot be seen";
        return false;
    }
    bool witnessSeen = false, ownSeen = false;
    for (HWND w : c.icons) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        HANDLE process = OpenProcess(PROCESS_VM_READ, FALSE, pid);
        if (!process) {
            if (!IsWindow(w))
                continue;   // removed meanwhile
            *why = "cannot open the tray's process";
            return false;
        }
        BYTE rec[512];
        SIZE_T got = 0;
        const void *at = (const void *)GetWindowLongPtrA(w, GWLP_USERDATA);
        BOOL ok = at && ReadProcessMemory(process, at, rec, sizeof rec, &got) && got == sizeof rec;
        CloseHandle(process);
        if (!ok) {
            if (!IsWindow(w))
                continue;   // removed meanwhile
            *why = "cannot read an icon record";
            return false;
        }
        auto handleAt = [&](size_t off) { return *(HWND *)(rec + off); };
        size_t self = 0;
        for (size_t off = 2 * sizeof(void *); off <= 64 && !self; off += sizeof(void *))
            if (handleAt(off) == w && IsTooltipWindow(handleAt(off + 2 * sizeof(void *))))
                self = off;
        if (!self) {
            if (!IsWindow(w))
                continue;
            *why = "unknown icon record layout";
            return false;
        }
        size_t after = self + 3 * sizeof(void *);   // past the flag and the tooltip window
        HWND iconOwner = handleAt(self - sizeof(void *));
        UINT iconId = *(UINT *)(rec + after + 4);
        witnessSeen = witnessSeen || (g_witness && iconOwner == g_witness && iconId == kWitnessId);
        if (iconOwner != owner)
            continue;
        ownSeen = ownSeen || iconId == 1;
        ShellIcon icon;
        icon.image = *(HICON *)(rec + self - 2 * sizeof(void *));
        icon.id = *(UINT *)(rec + after + 4);
        icon.callback = *(UINT *)(rec + after + 8);
        const WCHAR *tip = (const WCHAR *)(rec + after + 16);
        WCHAR text[128];
        memcpy(text, tip, sizeof text);
        text[127] = 0;
        icon.wtip = text;
        char ansi[256];
        int n = WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, NULL, NULL);
        icon.tip = n > 0 ? std::string(ansi, n - 1) : std::string();
        icons->push_back(icon);
    }
    if (g_witness && !witnessSeen) {
        *why = "the test's own icon is not seen";
        return false;
    }
    char cls[64];
    if (!ownSeen && IsWindow(owner) && GetClassNameA(owner, cls, sizeof cls) && lstrcmpA(cls, ZARN_CLASS_NAME) == 0) {
        *why = "Zarn runs, but its own icon is not seen";
        return false;
    }
    return true;
}

}  // namespace

// The tray's process changes its records while they are read: an icon being
// removed can still have its window while its record is already freed or
// reused. Such a pass is read again; a failure that persists is reported.
bool ReadShellIcons(HWND owner, std::vector<ShellIcon> *icons, std::string *why)
{
    std::string dummy;
    if (!why)
        why = &dummy;
    for (int attempt = 0;; attempt++) {
        if (ReadShellIconsOnce(owner, icons, why))
            return true;
        if (attempt == 20)
            return false;
        Sleep(25);
    }
}

TrayWitness::TrayWitness()
{
    if (g_witness)
        return;
    HWND w = CreateWindowA("STATIC", "tray witness", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = w;
    nid.uID = kWitnessId;
    nid.uFlags = NIF_ICON | NIF_TIP;
    nid.hIcon = LoadIconA(NULL, (LPCSTR)IDI_APPLICATION);
    lstrcpynA(nid.szTip, "tray witness", sizeof nid.szTip);
    if (w && Shell_NotifyIconA(NIM_ADD, &nid))
        owner = g_witness = w;
    else if (w)
        DestroyWindow(w);
}

TrayWitness::~TrayWitness()
{
    if (!owner)
        return;
    NOTIFYICONDATAA nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = owner;
    nid.uID = kWitnessId;
    Shell_NotifyIconA(NIM_DELETE, &nid);
    DestroyWindow(owner);
    g_witness = nullptr;
}

static HICON ShellImageOf(HWND owner, UINT id)
{
    std::vector<ShellIcon> list;
    if (ReadShellIcons(owner, &list))
        for (const ShellIcon &i : list)
            if (i.id == id)
                return i.image;
    return nullptr;
}

bool FlushZarn(HWND zarn, DWORD timeoutMs)
{
    HICON before = ShellImageOf(zarn, 1);
    PostMessageA(zarn, MSG_ICON_CHANGED, (WPARAM)zarn, 0);
    return WaitUntil([&] {
        HICON now = ShellImageOf(zarn, 1);
        return now && now != before;
    }, timeoutMs);
}
