// Wine's tray keeps one small window per icon (class "__winex11_tray_icon",
// or "__wine_tray_icon" where explorer draws the tray itself) whose user
// data points at the icon's record in the tray's process. The record holds,
// one after another: image, owner, the icon window itself, a flag, the
// tooltip window, state, id, callback message, display slot, then the
// tooltip text. The icon window's own handle anchors the layout; the owner
// before it and a tooltip window after it confirm it.
#include "TrayProbe.h"
#include <string.h>
#include <mutex>
#include <thread>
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

bool ReadShellIcons(HWND owner, std::map<int, ShellIcon> *icons, std::string *why)
{
    std::vector<ShellIcon> list;
    icons->clear();
    if (!ReadShellIcons(owner, &list, why))
        return false;
    for (const ShellIcon &i : list)
        (*icons)[(int)i.id] = i;
    return true;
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

// The tray's request as the shell's call packs it: the owner window as a
// 32-bit value, then the id and the flags.
struct ShellTap::State {
    std::mutex lock;
    std::vector<ShellRequest> requests;
    std::thread thread;
    HWND window = nullptr;
    HWND real = nullptr;
    HANDLE started = nullptr;
};

static const WCHAR kTrayClass[] = L"Shell_TrayWnd";

static LRESULT CALLBACK TapProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    ShellTap::State *st = (ShellTap::State *)GetWindowLongPtrW(w, GWLP_USERDATA);
    if (m != WM_COPYDATA || !st || !lp)
        return DefWindowProcW(w, m, wp, lp);
    const COPYDATASTRUCT *cds = (const COPYDATASTRUCT *)lp;
    ShellRequest r;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    r.at = now.QuadPart;
    r.message = (DWORD)cds->dwData;
    if (cds->lpData && cds->cbData >= 12) {
        const BYTE *data = (const BYTE *)cds->lpData;
        r.owner = (HWND)(LONG_PTR)*(const LONG *)data;
        r.id = *(const UINT *)(data + 4);
        r.flags = *(const UINT *)(data + 8);
    }
    DWORD_PTR answer = 0;
    r.answer = st->real && SendMessageTimeoutW(st->real, WM_COPYDATA, wp, lp, SMTO_NORMAL, 10000, &answer) && answer;
    std::lock_guard<std::mutex> hold(st->lock);
    st->requests.push_back(r);
    return r.answer;
}

ShellTap::ShellTap() : state(new State)
{
    for (HWND w = FindWindowExW(NULL, NULL, kTrayClass, NULL); w && !state->real;
         w = FindWindowExW(NULL, w, kTrayClass, NULL))
        state->real = w;
    state->started = CreateEventA(NULL, TRUE, FALSE, NULL);
    State *st = state;
    state->thread = std::thread([st] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = TapProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = kTrayClass;
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayClass, L"", WS_POPUP, 0, 0, 0, 0, NULL, NULL,
                                 GetModuleHandleW(NULL), NULL);
        if (w) {
            SetWindowLongPtrW(w, GWLP_USERDATA, (LONG_PTR)st);
            SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        st->window = w;
        SetEvent(st->started);
        MSG msg;
        while (w && GetMessageW(&msg, NULL, 0, 0) > 0)
            DispatchMessageW(&msg);
        UnregisterClassW(kTrayClass, GetModuleHandleW(NULL));
    });
    WaitForSingleObject(state->started, 10000);
}

ShellTap::~ShellTap()
{
    if (state->window) {
        DWORD tid = GetWindowThreadProcessId(state->window, NULL);
        PostMessageW(state->window, WM_CLOSE, 0, 0);   // destroyed first, then the loop ends
        PostThreadMessageW(tid, WM_QUIT, 0, 0);
    }
    if (state->thread.joinable())
        state->thread.join();
    CloseHandle(state->started);
    delete state;
}

bool ShellTap::Ready(std::string *why)
{
    std::string dummy;
    if (!why)
        why = &dummy;
    if (!state->real) {
        *why = "no notification area to pass requests on to";
        return false;
    }
    if (!state->window) {
        *why = "the tap's window was not made";
        return false;
    }
    if (FindWindowExW(NULL, NULL, kTrayClass, NULL) != state->window) {
        *why = "the tap is not the first window of the tray's class: requests would pass it by";
        return false;
    }
    // A request of our own: it must come here and be taken by the real
    // notification area.
    NOTIFYICONDATAW nid{};
    nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
    nid.hWnd = state->window;
    nid.uID = 4242;
    nid.uFlags = NIF_ICON | NIF_TIP;
    nid.hIcon = LoadIconW(NULL, (LPCWSTR)IDI_APPLICATION);
    lstrcpynW(nid.szTip, L"shell tap", 64);
    Shell_NotifyIconW(NIM_ADD, &nid);
    Shell_NotifyIconW(NIM_DELETE, &nid);
    std::vector<ShellRequest> seen = Requests(state->window);
    if (seen.size() != 2 || seen[0].message != NIM_ADD || !seen[0].answer || seen[1].message != NIM_DELETE ||
        !seen[1].answer) {
        *why = "the test's own requests did not come through the tap to the notification area";
        return false;
    }
    return true;
}

std::vector<ShellRequest> ShellTap::Requests(HWND owner)
{
    std::lock_guard<std::mutex> hold(state->lock);
    std::vector<ShellRequest> out;
    for (const ShellRequest &r : state->requests)
        if (r.owner == owner)
            out.push_back(r);
    return out;
}

int TrayIconIdOf(HWND zarn, const std::string &tip, std::string *why)
{
    std::vector<ShellIcon> list;
    if (!ReadShellIcons(zarn, &list, why))
        return -1;
    for (const ShellIcon &i : list)
        if (i.id != 1 && i.tip == tip)
            return (int)i.id;
    return 0;
}
