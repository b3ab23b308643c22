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
// until every window is shown again and until Zarn's process has ended;
// sampled every 10 ms, the exit splits into its phases as seen from here:
// shows queued (until the last mark is gone), then until the first trayed
// window's icon goes, icons deleted and hooks ended (until the last icon
// goes), and after that until the process has ended (what is left of the
// wait for the shows, and the rest); beside each, the processor time
// Zarn's Linux process spent in it.
// The windows are this program's own, hidden and marked as a killed Zarn
// leaves them, so that each Zarn takes them back as it starts.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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
    int Marked() const
    {
        int n = 0;
        for (HWND w : windows)
            n += GetPropA(w, ZARN_MARK) != NULL;
        return n;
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

// Wine's tray keeps one small window per icon, top-level or inside its tray.
BOOL CALLBACK CountIconWindow(HWND w, LPARAM lp)
{
    char cls[64];
    if (GetClassNameA(w, cls, sizeof cls) &&
        (!lstrcmpA(cls, "__winex11_tray_icon") || !lstrcmpA(cls, "__wine_tray_icon")))
        ++*(int *)lp;
    if (GetClassNameA(w, cls, sizeof cls) &&
        (!lstrcmpA(cls, "__winex11_standalone_tray") || !lstrcmpA(cls, "Shell_TrayWnd")))
        EnumChildWindows(w, CountIconWindow, lp);
    return TRUE;
}

int CountIcons()
{
    int n = 0;
    EnumWindows(CountIconWindow, (LPARAM)&n);
    return n;
}

enum { kQueue, kWait, kIcons, kRest, kPhases };
const DWORD kSampleMs = 10;
const char *const kPhaseNames[kPhases] = {"shows queued", "to first icon gone", "icons+unhooks", "after last icon"};

struct ExitTimes {
    std::vector<double> shown, ended;
    std::vector<double> wall[kPhases], cpu[kPhases];
    int unseen = 0;   // runs whose phases could not be told apart
};

struct Sample {
    double at, cpu;
    int marked, icons;
};

// The sample at or after a moment, by its index; the last one when none.
size_t SampleAt(const std::vector<Sample> &s, double at)
{
    size_t i = 0;
    while (i + 1 < s.size() && s[i].at < at)
        i++;
    return i;
}

void SplitPhases(const std::vector<Sample> &s, double ended, ExitTimes *times)
{
    // Zarn's own icon goes first, at WM_DESTROY; the trayed windows' icons
    // once their shows are queued.
    double queued = -1, firstIcon = -1, lastIcon = -1;
    int icons0 = s.empty() ? 0 : s[0].icons;
    for (size_t i = 0; i < s.size(); i++) {
        if (queued < 0 && s[i].marked == 0)
            queued = s[i].at;
        if (firstIcon < 0 && s[i].icons < icons0 - 1)
            firstIcon = s[i].at;
        if (i && s[i].icons != s[i - 1].icons)
            lastIcon = s[i].at;
    }
    // A sample reads 253 marks and then the icons, which takes a while on a
    // loaded machine: an icon may go while the last marks are being read.
    if (queued >= 0 && firstIcon >= 0 && firstIcon < queued)
        firstIcon = queued;
    if (queued < 0 || firstIcon < 0 || lastIcon < firstIcon || firstIcon < queued) {
        printf("  phases not told apart: marks gone %.0f, first icon gone %.0f, last %.0f, ended %.0f ms; "
               "icons %d to %d\n", queued, firstIcon, lastIcon, ended, icons0, s.empty() ? 0 : s.back().icons);
        times->unseen++;
        return;
    }
    double bounds[kPhases + 1] = {0, queued, firstIcon, lastIcon, ended};
    for (int p = 0; p < kPhases; p++) {
        double c0 = p ? s[SampleAt(s, bounds[p])].cpu : s[0].cpu;
        double c1 = s[SampleAt(s, bounds[p + 1])].cpu;
        times->wall[p].push_back(bounds[p + 1] - bounds[p]);
        times->cpu[p].push_back(c1 - c0);
    }
}

bool ExitOnce(ZarnSandbox &zarn, WindowThread &t, bool first, ExitTimes *times)
{
    t.Mark();
    if (!(first ? zarn.Start() : zarn.Restart()) || !zarn.WaitWindow() || !WaitStartUpDone(120000)) {
        printf("zarn.exe did not start\n");
        return false;
    }
    HWND zw = zarn.WaitWindow();
    unsigned linuxPid = LinuxPidOf(zarn.Exe());
    PumpFor(300);   // its own first work done: the exit is timed, not the start
    std::vector<Sample> samples;
    samples.push_back({0, LinuxCpuMs(linuxPid), t.Marked(), CountIcons()});
    LARGE_INTEGER t0 = Now();
    PostMessageA(zw, WM_CLOSE, 0, 0);
    double shown = -1, ended = -1;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 120000 && (shown < 0 || ended < 0)) {
        if (shown < 0 && t.AllShown())
            shown = Ms(t0, Now());
        if (ended < 0 && WaitForSingleObject(zarn.proc.pi.hProcess, 0) == WAIT_OBJECT_0)
            ended = Ms(t0, Now());
        if (ended < 0) {
            // The last figure read stands for the end: /proc forgets an ended process.
            double cpu = LinuxCpuMs(linuxPid);
            Sample now = {Ms(t0, Now()), cpu >= 0 ? cpu : samples.back().cpu, t.Marked(), CountIcons()};
            samples.push_back(now);
        }
        Sleep(kSampleMs);
    }
    if (shown < 0 || ended < 0) {
        printf("the exit did not finish (all shown %d, ended %d)\n", shown >= 0, ended >= 0);
        return false;
    }
    times->shown.push_back(shown);
    times->ended.push_back(ended);
    SplitPhases(samples, ended, times);
    return true;
}

void PrintPhases(const char *what, const ExitTimes &times)
{
    printf("  %s, phases (median wall ms / Zarn's processor ms, 10 ms samples):", what);
    for (int p = 0; p < kPhases; p++)
        printf("  %s %.0f / %.0f", kPhaseNames[p], Median(times.wall[p]), Median(times.cpu[p]));
    printf("\n");
    if (times.unseen)
        printf("  %s: %d run(s) whose phases could not be told apart\n", what, times.unseen);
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
    PrintPhases("1 window", one);
    PrintPhases("253 windows", many);
    double a = Median(one.ended), b = Median(many.ended);
    if (a > 0)
        printf("  Zarn ended: ratio 253/1 %.1f; %.2f ms for each further window\n", b / a, (b - a) / (kMany - 1));
    a = Median(one.shown), b = Median(many.shown);
    if (a > 0)
        printf("  all shown: ratio 253/1 %.1f; %.2f ms for each further window\n", b / a, (b - a) / (kMany - 1));
    return 0;
}

}  // namespace

// "exit": the exit alone.
int main(int argc, char **argv)
{
    RegisterBenchClass();
    bool exitOnly = argc > 1 && !strcmp(argv[1], "exit");
    int failed = exitOnly ? 0 : PostedWaits();
    failed |= Exits();
    return failed;
}
