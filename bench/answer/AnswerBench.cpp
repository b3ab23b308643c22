// Zarn always answers, and gives every window back quickly at its exit.
//
// A posted message's wait: a double-click on the icon of a trayed, hidden
// window of this program (MSG_TRAY_WINDOW) makes Zarn show it; the wait
// runs from the post to the window being shown here. Measured
// while nothing happens, during a flood of 100 destruction reports naming
// a window whose program is busy in 3-s chunks, and during "/J" of a
// program that sleeps 8 s before it makes its window.
//
// The exit: WM_CLOSE posted to a Zarn with 1 and with 253 windows trayed,
// until every window is shown again and until Zarn's process has ended.
// The windows are this program's own, hidden and marked as a killed Zarn
// leaves them, so that each Zarn takes them back as it starts.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "BenchSupport.h"
#include "Keep.h"
#include "Support.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const int kMany = 253, kExitRuns = 3, kIdleProbes = 30, kFlood = 100;
const DWORD kSlowStart = 8000, kBusyChunk = 3000;

// ---- windows of this program, on a thread that always answers -------------

const char kClass[] = "ZarnAnswerBench";
volatile LONG g_shown;           // times the probe was shown
LARGE_INTEGER g_shownAt;         // when the last time began
HWND g_probe;
int g_probeId;                   // its tray id

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Not WM_SHOWWINDOW: Wine sends none for a window shown minimized.
    if (m == WM_WINDOWPOSCHANGED && h == g_probe && (((WINDOWPOS *)l)->flags & SWP_SHOWWINDOW)) {
        g_shownAt = Now();
        InterlockedIncrement(&g_shown);
    }
    return DefWindowProcA(h, m, w, l);
}

struct WindowThread {
    HANDLE thread = nullptr, ready = CreateEventA(NULL, TRUE, FALSE, NULL);
    DWORD tid = 0;
    int count = 0;
    std::vector<HWND> windows;

    static DWORD WINAPI Run(LPVOID param)
    {
        WindowThread *t = (WindowThread *)param;
        for (int i = 0; i < t->count; i++) {
            char title[32];
            snprintf(title, sizeof title, "Answer %d", i);
            t->windows.push_back(CreateWindowA(kClass, title, WS_OVERLAPPEDWINDOW, 40 + i % 300, 40 + i % 200,
                                               160, 90, NULL, NULL, GetModuleHandleA(NULL), NULL));
        }
        SetEvent(t->ready);
        MSG msg;
        while (GetMessageA(&msg, NULL, 0, 0) > 0)
            DispatchMessageA(&msg);
        for (HWND w : t->windows)
            DestroyWindow(w);
        return 0;
    }
    bool Start(int n)
    {
        count = n;
        thread = CreateThread(NULL, 0, Run, this, 0, &tid);
        return thread && WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0;
    }
    // Hidden and marked, as a killed Zarn leaves its trayed windows.
    void Mark()
    {
        for (HWND w : windows) {
            ShowWindowAsync(w, SW_HIDE);
            SetPropA(w, ZARN_MARK, (HANDLE)1);
        }
        WaitUntil([&] {
            for (HWND w : windows)
                if (IsWindowVisible(w))
                    return false;
            return true;
        }, 60000);
    }
    bool AllShown() const
    {
        for (HWND w : windows)
            if (!IsWindowVisible(w))
                return false;
        return true;
    }
    ~WindowThread()
    {
        if (thread) {
            PostThreadMessageA(tid, WM_QUIT, 0, 0);
            WaitForSingleObject(thread, 60000);
            CloseHandle(thread);
        }
        CloseHandle(ready);
    }
};

void RegisterBenchClass()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hIcon = LoadIcon(NULL, IDI_APPLICATION);
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = kClass;
    RegisterClassA(&wc);
}

// ---- a posted message's wait -----------------------------------------------

// One post, timed until the probe is shown; -1 when it was not in `limit`
// ms. The probe is hidden again here, directly (it stays trayed).
double Probe(HWND zw, DWORD limit = 30000)
{
    ShowWindow(g_probe, SW_HIDE);
    LONG before = g_shown;
    LARGE_INTEGER t0 = Now();
    PostMessageA(zw, MSG_TRAY_WINDOW, (WPARAM)g_probeId, WM_LBUTTONDBLCLK);
    DWORD start = GetTickCount();
    while (g_shown == before) {
        if (GetTickCount() - start > limit)
            return -1;
        Sleep(1);
    }
    return Ms(t0, g_shownAt);
}

// Probes, one after another with a short pause, for as long as `busy` holds
// (at least `least` of them); a probe that got no answer counts as lost.
std::vector<double> ProbeWhile(HWND zw, int least, DWORD forMs, int *lost)
{
    std::vector<double> waits;
    DWORD start = GetTickCount();
    while ((int)waits.size() < least || GetTickCount() - start < forMs) {
        double w = Probe(zw);
        if (w < 0)
            (*lost)++;
        else
            waits.push_back(w);
        Sleep(20);
        if (w < 0 && *lost > 3)
            break;
    }
    return waits;
}

void PrintWaits(const char *what, const std::vector<double> &v)
{
    printf("  %-40s longest %8.2f ms  median %6.2f ms  (%zu posts)\n", what, Longest(v), Median(v), v.size());
}

int PostedWaits()
{
    WindowThread probe;
    if (!probe.Start(1))
        return 1;
    g_probe = probe.windows[0];
    TestWindow slow;
    if (!slow.Start("/title=SlowWindow")) {
        printf("the slow test window did not start\n");
        return 1;
    }
    probe.Mark();
    ShowWindow(slow.hwnd, SW_HIDE);
    SetPropA(slow.hwnd, ZARN_MARK, (HANDLE)1);

    ZarnSandbox zarn;
    if (!zarn.Start() || !zarn.WaitWindow() || !WaitStartUpDone(30000)) {
        printf("zarn.exe did not start\n");
        return 1;
    }
    HWND zw = zarn.WaitWindow();
    // The two marked windows hold ids 2 and 3, in an order of Zarn's own.
    for (g_probeId = 2; g_probeId <= 3 && Probe(zw, 5000) < 0; g_probeId++)
        ;
    if (g_probeId > 3) {
        printf("the probe window was not trayed\n");
        return 1;
    }
    int lost = 0;
    printf("a posted message's wait (post to the probe window shown by Zarn):\n");
    std::vector<double> idle = ProbeWhile(zw, kIdleProbes, 0, &lost);
    PrintWaits("nothing going on", idle);

    // The slow window's thread sleeps in 3-s chunks; 100 reports name it.
    PostMessageA(slow.hwnd, TW_HANG, 0, kBusyChunk);
    for (int i = 0; i < kFlood; i++)
        PostMessageA(zw, MSG_WINDOW_DESTROYED, (WPARAM)slow.hwnd, 0);
    std::vector<double> flood = ProbeWhile(zw, 10, kBusyChunk, &lost);
    PrintWaits("flood of 100 destruction reports", flood);

    // "/J" of a program that sleeps 8 s before it makes its window.
    std::string command = "\"" + BinPath("testwin.exe") + "\" /busy=" + std::to_string(kSlowStart) +
                          " /title=SlowStarter";
    std::wstring wide(command.begin(), command.end());
    COPYDATASTRUCT cds{COPYDATA_LAUNCH_WIDE, (DWORD)((wide.size() + 1) * sizeof(WCHAR)), (void *)wide.c_str()};
    LARGE_INTEGER h0 = Now();
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(zw, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_ABORTIFHUNG, 60000, &answer);
    double handOver = Ms(h0, Now());
    std::vector<double> launch = ProbeWhile(zw, 10, kSlowStart, &lost);
    PrintWaits("\"/J\" of a program that starts in 8 s", launch);
    printf("  the hand-over itself took %.2f ms\n", handOver);
    if (Longest(idle) > 0) {
        printf("  ratio of the longest waits to nothing going on: flood %.1f, /J %.1f\n",
               Longest(flood) / Longest(idle), Longest(launch) / Longest(idle));
    }
    if (lost)
        printf("  %d posts got no answer within 30 s\n", lost);

    HWND started = nullptr;
    WaitUntil([&] { return (started = FindWindowA(TESTWIN_CLASS, "SlowStarter")) != nullptr; }, 30000);
    zarn.Close(60000);
    if (started)
        KillWindowProcess(started);
    slow.proc.Kill();
    return 0;
}

// ---- the exit ------------------------------------------------------------------

struct ExitTimes {
    std::vector<double> shown, ended;
};

bool ExitOnce(ZarnSandbox &zarn, WindowThread &t, bool first, ExitTimes *times)
{
    t.Mark();
    if (!(first ? zarn.Start() : zarn.Restart()) || !zarn.WaitWindow() || !WaitStartUpDone(120000)) {
        printf("zarn.exe did not start\n");
        return false;
    }
    HWND zw = zarn.WaitWindow();
    PumpFor(300);   // its own first work done: the exit is timed, not the start
    LARGE_INTEGER t0 = Now();
    PostMessageA(zw, WM_CLOSE, 0, 0);
    double shown = -1, ended = -1;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 120000 && (shown < 0 || ended < 0)) {
        if (shown < 0 && t.AllShown())
            shown = Ms(t0, Now());
        if (ended < 0 && WaitForSingleObject(zarn.proc.pi.hProcess, 0) == WAIT_OBJECT_0)
            ended = Ms(t0, Now());
        Sleep(1);
    }
    if (shown < 0 || ended < 0) {
        printf("the exit did not finish (all shown %d, ended %d)\n", shown >= 0, ended >= 0);
        return false;
    }
    times->shown.push_back(shown);
    times->ended.push_back(ended);
    return true;
}

int Exits()
{
    ExitTimes one, many;
    {
        WindowThread t;
        ZarnSandbox zarn;
        if (!t.Start(1))
            return 1;
        for (int r = 0; r < kExitRuns; r++)
            if (!ExitOnce(zarn, t, r == 0, &one))
                return 1;
    }
    {
        WindowThread t;
        ZarnSandbox zarn;
        if (!t.Start(kMany))
            return 1;
        for (int r = 0; r < kExitRuns; r++)
            if (!ExitOnce(zarn, t, r == 0, &many))
                return 1;
    }
    printf("the exit, WM_CLOSE posted to Zarn (%d runs each):\n", kExitRuns);
    PrintTimes("1 window: all shown", one.shown);
    PrintTimes("1 window: Zarn ended", one.ended);
    PrintTimes("253 windows: all shown", many.shown);
    PrintTimes("253 windows: Zarn ended", many.ended);
    double a = Median(one.ended), b = Median(many.ended);
    if (a > 0)
        printf("  Zarn ended: ratio 253/1 %.1f; %.2f ms for each further window\n", b / a, (b - a) / (kMany - 1));
    a = Median(one.shown), b = Median(many.shown);
    if (a > 0)
        printf("  all shown: ratio 253/1 %.1f; %.2f ms for each further window\n", b / a, (b - a) / (kMany - 1));
    return 0;
}

}  // namespace

int main()
{
    RegisterBenchClass();
    int failed = PostedWaits();
    failed |= Exits();
    return failed;
}
