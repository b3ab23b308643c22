// How long the TrayIn hotkey takes from the key press to the focused window
// being hidden (key, hotkey message, focus search, icon, minimize, the
// hook's report, hide), against the same window minimized and hidden by
// direct calls from this process in the same run (the floor), and the key
// alone (a hotkey of this process: what any hotkey costs before its
// program acts); and beside it a 32-bit window, hooked through the x64
// Zarn's 32-bit helper.
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <vector>
#include "BenchSupport.h"
#include "Support.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const int kRuns = 15;
const int kFirstTrayedId = 2;
const int kKeyFloorId = 0x7A01;   // Ctrl+Alt+F9, which Zarn leaves alone

// Wine now and then leaves the activation with the desktop after a window
// was hidden; asking again brings it over.
bool Focus(HWND w)
{
    for (int i = 0; i < 3; i++)
        if (FocusWindow(w))
            return true;
    return false;
}

int g_lost;   // runs whose focus or key press the machine lost

// TrayIn by key, timed until w is hidden; then out of the tray again (shown,
// then TrayIn on it; a TopMost press behind it tells when that was handled).
// False when the window could not be brought out again.
bool TrayInOnce(HWND zw, HWND w, std::vector<double> *times)
{
    if (!Focus(w)) {
        g_lost++;
        return true;
    }
    Settle();
    LARGE_INTEGER t0 = Now();
    SendKeys(MOD_ALT | MOD_CONTROL, VK_F3);
    if (!Poll([&] { return !IsWindowVisible(w); })) {
        if (SendMessageA(zw, MSG_WINDOW_MINIMIZED, (WPARAM)w, 0)) {
            printf("TrayIn registered the window but did not hide it\n");
            return false;
        }
        g_lost++;
        return true;
    }
    times->push_back(Ms(t0, Now()));

    // Key presses get lost now and then on a loaded machine: asking Zarn
    // whether the window is still registered (which hides it if so) tells
    // whether to go round again.
    for (int attempt = 0;; attempt++) {
        if (attempt == 3) {
            printf("the window did not come back out of the tray\n");
            return false;
        }
        SendMessageA(zw, WM_COMMAND, IDM_WINDOW_BASE + kFirstTrayedId, 0);
        Poll([&] { return IsWindowVisible(w) && !IsIconic(w); });
        Focus(w);
        bool top = IsTopMost(w);
        Settle();
        SendKeys(MOD_ALT | MOD_CONTROL, VK_F3);
        SendKeys(MOD_ALT, VK_F2);
        Poll([&] { return IsTopMost(w) != top; }, 3000);
        if (!SendMessageA(zw, MSG_WINDOW_MINIMIZED, (WPARAM)w, 0))
            break;
    }
    if (IsTopMost(w))   // a topmost window would stand over the other one
        SetWindowPos(w, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    return true;
}

long long FileSize(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a))
        return -1;
    return ((long long)a.nFileSizeHigh << 32) | a.nFileSizeLow;
}

}  // namespace

int main()
{
    ZarnSandbox zarn;
    if (!zarn.Start()) {
        printf("zarn.exe did not start\n");
        return 1;
    }
    HWND zw = zarn.WaitWindow();
    WaitForInputIdle(zarn.proc.pi.hProcess, 10000);
    TestWindow tw;
    if (!zw || !tw.Start()) {
        printf("no Zarn window or no test window\n");
        return 1;
    }
    HWND w = tw.hwnd;
    // The x86 build's test window beside it: a 32-bit program, hooked
    // through the helper (x64 build, both presets built).
    Process proc32;
    HWND w32 = nullptr;
    if (zarn.HasHelper() && proc32.Start("\"" + X86BinDir() + "testwin.exe\" /title=bench32"))
        w32 = WaitForProcessWindow(proc32.Pid(), TESTWIN_CLASS);
    // A window of this process to take the activation when the test window
    // is hidden: otherwise Wine hands it to its tray window, which costs
    // about two seconds and would hide what is measured.
    HWND other = CreateWindowA("STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 120, 60,
                               NULL, NULL, NULL, NULL);
    std::vector<double> hotkey, hotkey32, first32, floor, key;
    bool keyFloor = RegisterHotKey(NULL, kKeyFloorId, MOD_ALT | MOD_CONTROL, VK_F9) != FALSE;
    if (w32 && !TrayInOnce(zw, w32, &first32))   // starts the helper
        w32 = nullptr;
    for (int run = 0; run < kRuns; run++) {
        // The floor: minimize and hide by direct calls, then show it again.
        FocusWindow(w);
        LARGE_INTEGER t0 = Now();
        ShowWindow(w, SW_MINIMIZE);
        ShowWindow(w, SW_HIDE);
        if (Poll([&] { return !IsWindowVisible(w); }))
            floor.push_back(Ms(t0, Now()));
        ShowWindow(w, SW_SHOWMINIMIZED);
        ShowWindow(w, SW_RESTORE);

        // The key alone: pressed until its hotkey message reaches this thread.
        if (keyFloor) {
            Settle();
            MSG m;
            t0 = Now();
            SendKeys(MOD_ALT | MOD_CONTROL, VK_F9);
            if (Poll([&] { return PeekMessageA(&m, NULL, WM_HOTKEY, WM_HOTKEY, PM_REMOVE) != FALSE; }))
                key.push_back(Ms(t0, Now()));
        }

        if (!TrayInOnce(zw, w, &hotkey)) {
            printf("run %d: 64-bit window\n", run);
            break;
        }
        if (w32 && !TrayInOnce(zw, w32, &hotkey32)) {
            printf("run %d: 32-bit window\n", run);
            break;
        }
    }
    if (g_lost)
        printf("%d runs lost their focus or key press (a loaded machine)\n", g_lost);
    PrintTimes("TrayIn key to hidden", hotkey);
    PrintTimes("direct minimize + hide", floor);
    PrintTimes("key to hotkey message (this process)", key);
    if (!hotkey.empty() && !floor.empty() && Median(floor) > 0)
    {
        printf("ratio (median TrayIn / median floor, goal <= 1.5): %.2f\n", Median(hotkey) / Median(floor));
        // The least of each: what is left when the machine's other work stays out of the way.
        printf("ratio (least TrayIn / least floor): %.2f\n",
               *std::min_element(hotkey.begin(), hotkey.end()) / *std::min_element(floor.begin(), floor.end()));
        if (!key.empty())
            printf("ratio (median TrayIn / (median key + median floor)): %.2f\n",
                   Median(hotkey) / (Median(key) + Median(floor)));
    }
    if (w32) {
        PrintTimes("32-bit window, first TrayIn", first32);
        PrintTimes("32-bit window, TrayIn", hotkey32);
        if (!hotkey.empty() && !hotkey32.empty())
            printf("ratio (median 32-bit / median 64-bit, target <= 1.2): %.2f\n", Median(hotkey32) / Median(hotkey));
        printf("helper x86\\ZarnHook.exe: %lld bytes\n", FileSize(zarn.dir + "x86\\ZarnHook.exe"));
    } else {
        printf("no 32-bit window measured: build the x86 preset (its helper and test window)\n");
    }
    DestroyWindow(other);
    tw.proc.Kill();
    proc32.Kill();
    zarn.Close();
    return 0;
}
