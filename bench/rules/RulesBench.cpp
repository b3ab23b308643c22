// What rules cost and give. A window that appears and a rule names: from
// its becoming visible to hidden, beside the TrayIn hotkey on the same kind
// of window and beside the half second a polling tool may take. Zarn's
// processor time (from /proc: Wine reports another process's times as the
// caller's own) while this program makes and ends 1,000 top-level windows
// no rule names. This program's SendMessage round trip to a window of its
// own second thread, without Zarn and with Zarn and its rules running.
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>
#include "BenchSupport.h"
#include "Support.h"

namespace {

const int kRuns = 15, kChurn = 1000, kTrips = 20000;

const char kIni[] =
    "[Rule Bench]\r\nClass=ZarnTestWindow\r\nTitle=Appear*\r\nWhen=Appear Minimize\r\n"
    "[Rule Pad]\r\nProgram=notepad.exe\r\nWhen=Appear Minimize Start\r\n"
    "[Rule Mail]\r\nProgram=thunderbird.exe\r\nTitle=*Inbox*\r\nWhen=Appear\r\n";

double Quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[(size_t)(q * (v.size() - 1) + 0.5)];
}

void Print(const char *what, const std::vector<double> &v)
{
    printf("%-34s median %7.2f ms  p90 %7.2f ms  (%zu runs)\n", what, Quantile(v, 0.5), Quantile(v, 0.9), v.size());
}

void SendTrayIn()
{
    INPUT in[6] = {};
    WORD keys[3] = {VK_CONTROL, VK_MENU, VK_F3};
    for (int i = 0; i < 3; i++) {
        in[i].type = in[5 - i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = in[5 - i].ki.wVk = keys[i];
        in[5 - i].ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput(6, in, sizeof(INPUT));
}

// A window on a second thread of this program, for the round trips.
DWORD WINAPI EchoThread(LPVOID param)
{
    HWND w = CreateWindowA("STATIC", "echo", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    *(HWND volatile *)param = w;
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

// Microseconds per SendMessage to the echo window, the best of five rounds.
double RoundTripUs(HWND echo)
{
    double best = 1e9;
    for (int r = 0; r < 5; r++) {
        LARGE_INTEGER t0 = Now();
        for (int i = 0; i < kTrips; i++)
            SendMessageA(echo, WM_NULL, 0, 0);
        best = std::min(best, Ms(t0, Now()) * 1000.0 / kTrips);
    }
    return best;
}

LRESULT CALLBACK ChurnProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

}  // namespace

int main()
{
    HWND volatile echo = NULL;
    HANDLE thread = CreateThread(NULL, 0, EchoThread, (LPVOID)&echo, 0, NULL);
    while (!echo)
        Sleep(1);

    // Round trips without Zarn and with Zarn and its rules, in turns, so that
    // the load of the machine falls on both alike.
    ZarnSandbox zarn;
    if (!zarn.WriteIni(kIni)) {
        printf("zarn.ini not written\n");
        return 1;
    }
    std::vector<double> tripNone, tripRules;
    for (int turn = 0; turn < 4; turn++) {
        tripNone.push_back(RoundTripUs(echo));
        if (!(turn ? zarn.Restart() : zarn.Start()) || !zarn.WaitWindow()) {
            printf("zarn.exe did not start\n");
            return 1;
        }
        WaitForInputIdle(zarn.proc.pi.hProcess, 10000);
        tripRules.push_back(RoundTripUs(echo));
        if (turn < 3)
            zarn.Close();
    }

    // Appear: a hidden window of a new program is shown by this program.
    std::vector<double> appear, hotkey;
    int missed = 0;
    for (int r = 0; r < kRuns; r++) {
        TestWindow tw;
        if (!tw.Start("/hidden \"/title=Appear " + std::to_string(r) + "\"")) {
            missed++;
            continue;
        }
        Settle();   // Zarn has heard of it and hooked its thread
        LARGE_INTEGER t0 = Now();
        ShowWindow(tw.hwnd, SW_SHOWNOACTIVATE);
        if (Poll([&] { return !IsWindowVisible(tw.hwnd); }, 5000))
            appear.push_back(Ms(t0, Now()));
        else
            missed++;
        tw.proc.Kill();
    }
    // TrayIn: the same kind of window, no rule naming it.
    int lost = 0;
    for (int r = 0; r < kRuns; r++) {
        TestWindow tw;
        if (!tw.Start("\"/title=Hotkey " + std::to_string(r) + "\"") || !FocusWindow(tw.hwnd)) {
            lost++;
            continue;
        }
        Settle();
        LARGE_INTEGER t0 = Now();
        SendTrayIn();
        if (Poll([&] { return !IsWindowVisible(tw.hwnd); }, 5000))
            hotkey.push_back(Ms(t0, Now()));
        else
            lost++;
        tw.proc.Kill();
    }

    // 1,000 top-level windows of this program, none named by a rule.
    WNDCLASSA wc{};
    wc.lpfnWndProc = ChurnProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = "BenchChurn";
    RegisterClassA(&wc);
    unsigned linuxPid = LinuxPidOf(zarn.Exe());
    Settle();
    double cpu0 = LinuxCpuMs(linuxPid);
    LARGE_INTEGER c0 = Now();
    for (int i = 0; i < kChurn; i++) {
        HWND w = CreateWindowA("BenchChurn", "churn", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 80, NULL, NULL,
                               wc.hInstance, NULL);
        DestroyWindow(w);
    }
    double churnMs = Ms(c0, Now());
    PumpFor(1000);   // Zarn hears of them a little later
    double cpu1 = LinuxCpuMs(linuxPid);
    double tripAfter = RoundTripUs(echo);
    bool injected = GetModuleHandleA("ZarnDLL.DLL") != NULL;
    zarn.Close();
    PostThreadMessageA(GetThreadId(thread), WM_QUIT, 0, 0);

    printf("appear to hidden and TrayIn to hidden, test windows of this build\n");
    Print("Appear (shown -> hidden)", appear);
    Print("TrayIn hotkey (key -> hidden)", hotkey);
    if (!appear.empty() && !hotkey.empty())
        printf("ratio Appear / TrayIn (medians): %.2f;  a tool polling every 500 ms: 250 ms on average, "
               "500 ms at worst (ratio of Appear's p90 to 500 ms: %.4f)\n",
               Quantile(appear, 0.5) / Quantile(hotkey, 0.5), Quantile(appear, 0.9) / 500.0);
    printf("runs missed: Appear %d, TrayIn %d (key presses lost)\n", missed, lost);
    if (cpu0 < 0 || cpu1 < 0)
        printf("zarn.exe's Linux process not found in /proc: no processor time\n");
    else
        printf("%d windows made and ended in %.0f ms, no rule matching: zarn.exe used %.0f ms of processor "
               "time, %.1f us per window (/proc/%u/stat, 10 ms ticks)\n",
               kChurn, churnMs, cpu1 - cpu0, (cpu1 - cpu0) * 1000.0 / kChurn, linuxPid);
    printf("SendMessage round trip to another thread of this program, 4 turns: without Zarn median %.2f us, "
           "Zarn with rules median %.2f us, ratio %.2f (after the churn %.2f us); ZarnDLL.DLL in this program: %s\n",
           Quantile(tripNone, 0.5), Quantile(tripRules, 0.5), Quantile(tripRules, 0.5) / Quantile(tripNone, 0.5),
           tripAfter, injected ? "yes" : "no");
    printf("  least of the turns (the load of the machine only adds): without %.2f us, with %.2f us, ratio %.2f\n",
           Quantile(tripNone, 0), Quantile(tripRules, 0), Quantile(tripRules, 0) / Quantile(tripNone, 0));
    printf("  turns without:");
    for (double t : tripNone)
        printf(" %.2f", t);
    printf("\n  turns with:   ");
    for (double t : tripRules)
        printf(" %.2f", t);
    printf("\n");
    return 0;
}
