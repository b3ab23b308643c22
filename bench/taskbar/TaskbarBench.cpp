// "TaskbarCreated" against the real zarn.exe with 253 windows trayed (ids 2
// to 254), timed by the notification area's side: Zarn's requests are
// written down as they come (ShellTap, which passes them on). Printed:
// one re-add of all 254 icons (the shell still holds them, so each is a
// refused add and a modify), and the longest wait of a posted message
// (Zarn renewing its own icon) during 100 broadcasts, beside the same
// messages with nothing else going on.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Keep.h"
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"

namespace {

// With Zarn's own icon (id 1) this makes the 254 icons that each re-add walks through.
const int kWindows = 253;
// Each timed re-add adds one entry to the whole and walk lists, and their medians are printed.
const int kReAdds = 5;
const int kBroadcasts = 100;
// This is the limit in milliseconds for every wait in the program, whether for the child, Zarn or
// the recorded requests.
const DWORD kWait = 120000;

// Set in main before any call to Ms. For example, a counter at 10,000,000 per second gives 10000
// ticks per ms.
double g_perMs;

// Ms subtracts the tap's at stamps from Now() values, so both are treated as ticks of the same
// performance counter. For example, 25000 ticks at 10000 per ms is 2.5 ms.
double Ms(LONGLONG a, LONGLONG b) { return (b - a) / g_perMs; }

LONGLONG Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

// The other program: 253 windows marked as trayed, which a starting Zarn
// takes back; then it waits to be ended.
int RunWindows(HANDLE ready)
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hIcon = LoadIconA(NULL, (LPCSTR)IDI_APPLICATION);
    wc.lpszClassName = "ZarnTaskbarBench";
    RegisterClassA(&wc);
    // Every window carries the mark before ready is set, so a Zarn started afterwards finds all
    // 253.
    for (int i = 0; i < kWindows; i++) {
        char title[32];
        snprintf(title, sizeof title, "Taskbar %d", i);
        HWND w = CreateWindowExA(0, "ZarnTaskbarBench", title, WS_OVERLAPPEDWINDOW, 20 + i, 20 + i, 300, 150, NULL,
                                 NULL, wc.hInstance, NULL);
        SetPropA(w, ZARN_MARK, (HANDLE)1);
    }
    SetEvent(ready);
    // This message loop keeps the windows alive until the process is ended from outside.
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

// This is Zarn's own icon being added with message, icon and tip. Its request is taken as the last
// one of a re-add walk.
bool IsWalkEnd(const ShellRequest &r)
{
    return r.message == NIM_ADD && r.id == 1 && r.flags == (NIF_MESSAGE | NIF_ICON | NIF_TIP);
}
// This is a modify of id 1 with the icon flag alone: Zarn's answer to a posted MSG_ICON_CHANGED
// probe.
bool IsFlush(const ShellRequest &r)
{
    return r.message == NIM_MODIFY && r.id == 1 && r.flags == NIF_ICON;
}

size_t CountFlushes(ShellTap &tap, HWND zw)
{
    // The count covers every request recorded for zw, not only new ones, so callers compare it
    // against a baseline.
    size_t n = 0;
    for (const ShellRequest &r : tap.Requests(zw))
        n += IsFlush(r);
    return n;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Posts probes (and, with broadcasts, a "TaskbarCreated" before each),
// one every 10 ms; returns each probe's wait until Zarn's request came.
std::vector<double> ProbeWaits(ShellTap &tap, HWND zw, UINT taskbarCreated, bool broadcasts, int *walks)
{
    // Requests from this index on belong to this round.
    size_t before = tap.Requests(zw).size();
    std::vector<LONGLONG> posted;
    for (int i = 0; i < kBroadcasts; i++) {
        if (broadcasts)
            PostMessageA(zw, taskbarCreated, 0, 0);
        // The stamp is taken before the probe is posted. With broadcasts, the wait therefore
        // includes the time the probe spends queued behind its TaskbarCreated.
        posted.push_back(Now());
        PostMessageA(zw, MSG_ICON_CHANGED, (WPARAM)zw, 0);
        Sleep(10);
    }
    // Flushes recorded before this round are counted, so the wait below needs 100 new ones on top
    // of them.
    size_t flushesBefore = 0;
    std::vector<ShellRequest> all = tap.Requests(zw);
    for (size_t i = 0; i < before && i < all.size(); i++)
        flushesBefore += IsFlush(all[i]);
    // The result is not checked. If time runs out, fewer than 100 waits come back, and main
    // reports that as unanswered probes.
    WaitUntil([&] { return CountFlushes(tap, zw) >= flushesBefore + kBroadcasts; }, kWait);
    all = tap.Requests(zw);
    std::vector<double> waits;
    *walks = 0;
    // The n-th flush after before is paired with the n-th posted stamp, in posting order. Walk
    // ends seen in the same span are counted as re-adds.
    for (size_t i = before; i < all.size(); i++) {
        if (IsFlush(all[i]) && waits.size() < posted.size())
            waits.push_back(Ms(posted[waits.size()], all[i].at));
        *walks += IsWalkEnd(all[i]);
    }
    return waits;
}

}  // namespace

int main(int argc, char **argv)
{
    // Started again with "/windows <handle>", the program runs as the window-owning child instead.
    if (argc >= 3 && strcmp(argv[1], "/windows") == 0)
        return RunWindows((HANDLE)(ULONG_PTR)strtoull(argv[2], NULL, 10));
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    g_perMs = f.QuadPart / 1000.0;

    // The event is inheritable, and CreateProcess below passes TRUE for handle inheritance, so the
    // decimal handle value on the command line is valid in the child.
    SECURITY_ATTRIBUTES sa{sizeof sa, NULL, TRUE};
    HANDLE ready = CreateEventA(&sa, TRUE, FALSE, NULL);
    char exe[MAX_PATH], cmd[MAX_PATH + 64];
    GetModuleFileNameA(NULL, exe, sizeof exe);
    snprintf(cmd, sizeof cmd, "\"%s\" /windows %llu", exe, (unsigned long long)(ULONG_PTR)ready);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    Process windows;
    if (!CreateProcessA(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &windows.pi) ||
        WaitForSingleObject(ready, kWait) != WAIT_OBJECT_0) {
        printf("the window program did not start\n");
        return 1;
    }

    ZarnSandbox zarn;
    if (!zarn.Start()) {
        printf("zarn.exe did not start\n");
        return 1;
    }
    HWND zw = zarn.WaitWindow(kWait);
    // Zarn's window, its start-up and a first flush must all be seen before anything is timed.
    if (!zw || !WaitStartUpDone(kWait) || !FlushZarn(zw, kWait)) {
        printf("Zarn did not come up\n");
        return 1;
    }
    std::vector<ShellIcon> icons;
    ReadShellIcons(zw, &icons);
    printf("Zarn's icons: %zu (its own and %d windows taken back at its start)\n", icons.size(), kWindows);
    ShellTap tap;
    std::string why;
    if (!tap.Ready(&why)) {
        printf("no requests seen: %s\n", why.c_str());
        return 1;
    }
    UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");

    // One re-add at a time: from the broadcast posted to the walk's last
    // request, and from its first request to its last.
    std::vector<double> whole, walk;
    for (int run = 0; run < kReAdds; run++) {
        // Only requests past from count, so an earlier run's walk end cannot end this run early.
        size_t from = tap.Requests(zw).size();
        auto walkEnded = [&] {
            std::vector<ShellRequest> all = tap.Requests(zw);
            for (size_t i = from; i < all.size(); i++)
                if (IsWalkEnd(all[i]))
                    return true;
            return false;
        };
        LONGLONG t0 = Now();
        PostMessageA(zw, taskbarCreated, 0, 0);
        if (!WaitUntil(walkEnded, kWait)) {
            printf("the re-add did not end\n");
            return 1;
        }
        std::vector<ShellRequest> all = tap.Requests(zw);
        LONGLONG first = 0, last = 0;
        // Flushes are skipped, so a stray icon modify cannot start the walk early. A stamp of 0
        // means not seen.
        for (size_t i = from; i < all.size(); i++)
            if (!IsFlush(all[i])) {
                if (!first)
                    first = all[i].at;
                if (IsWalkEnd(all[i]))
                    last = all[i].at;
            }
        if (!first || !last) {
            printf("no re-add seen\n");
            return 1;
        }
        // whole adds the queue time and Zarn's work before its first request to the walk's own
        // span.
        whole.push_back(Ms(t0, last));
        walk.push_back(Ms(first, last));
    }
    size_t perWalk = 0;
    {
        std::vector<ShellRequest> all = tap.Requests(zw);
        // Counts back from the latest walk end to just after the previous flush or walk end. For
        // example, with ends at 10 and 520 this counts 509 requests, plus 1 for the end itself.
        for (size_t i = all.size(); i-- > 0;)
            if (IsWalkEnd(all[i])) {
                for (size_t j = i; j-- > 0 && !IsFlush(all[j]) && !IsWalkEnd(all[j]);)
                    perWalk++;
                perWalk++;
                break;
            }
    }
    printf("one re-add of %zu icons (%zu requests to the notification area): broadcast to last request median "
           "%.1f ms, first to last request median %.1f ms (%.3f ms per icon), of %d\n",
           icons.size(), perWalk + 1, Median(whole), Median(walk), Median(walk) / icons.size(), kReAdds);

    int idleWalks = 0, burstWalks = 0;
    // The idle round, without broadcasts, runs first as the baseline for the burst round.
    std::vector<double> idle = ProbeWaits(tap, zw, taskbarCreated, false, &idleWalks);
    std::vector<double> burst = ProbeWaits(tap, zw, taskbarCreated, true, &burstWalks);
    if (idle.size() != kBroadcasts || burst.size() != kBroadcasts) {
        printf("probes unanswered: %zu and %zu of %d\n", idle.size(), burst.size(), kBroadcasts);
        return 1;
    }
    // Both lists hold exactly 100 entries here, having passed the size check above.
    double idleMax = *std::max_element(idle.begin(), idle.end());
    double burstMax = *std::max_element(burst.begin(), burst.end());
    printf("a posted message, %d of them 10 ms apart: nothing else going on: longest wait %.1f ms (median %.2f); "
           "each behind a \"TaskbarCreated\": longest wait %.1f ms (median %.2f), %d re-adds for %d broadcasts; "
           "ratio of the longest waits %.1f\n",
           kBroadcasts, idleMax, Median(idle), burstMax, Median(burst), burstWalks, kBroadcasts,
           idleMax > 0 ? burstMax / idleMax : 0);

    zarn.Close(kWait);
    return 0;
}
