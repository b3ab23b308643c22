// What taking windows back costs at start-up: zarn.exe from its start to its
// message loop (start-up done, hotkeys registered), with no marked window
// waiting and with fifty (test windows of other programs, hidden and
// marked as a killed Zarn leaves them). Zarn is killed after each start so
// that the marks stay.
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include "Keep.h"
#include "Support.h"
#include "TrayProbe.h"
#include "testwin.h"

namespace {

const int kRuns = 9, kMarked = 50;

double Ms(LARGE_INTEGER a, LARGE_INTEGER b)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart;
}

// One start: ms until the loop runs, or -1.
double StartUp(ZarnSandbox &zarn, bool first)
{
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    if (!(first ? zarn.Start() : zarn.Restart()))
        return -1;
    DWORD idle = WaitForInputIdle(zarn.proc.pi.hProcess, 120000);
    QueryPerformanceCounter(&t1);
    HWND zw = zarn.WaitWindow();
    zarn.proc.Kill();
    TrayWitness witness;   // an empty list is an answer only beside an icon that is seen
    // The shell drops a dead Zarn's icons one by one and answers nobody
    // meanwhile; the next start must not pay for that.
    WaitUntil([&] {
        std::vector<ShellIcon> icons;
        return ReadShellIcons(zw, &icons) && icons.empty();
    }, 120000);
    return idle == 0 ? Ms(t0, t1) : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

void Print(const char *what, const std::vector<double> &runs)
{
    printf("  %-26s median %7.1f ms, least %7.1f ms  (", what, Median(runs), *std::min_element(runs.begin(), runs.end()));
    for (double r : runs)
        printf(" %.1f", r);
    printf(" )\n");
}

}  // namespace

int main()
{
    ZarnSandbox zarn;
    std::vector<std::unique_ptr<TestWindow>> wins;
    for (int i = 0; i < kMarked; i++) {
        wins.push_back(std::make_unique<TestWindow>());
        if (!wins.back()->Start("/title=Marked" + std::to_string(i))) {
            printf("test window %d did not start\n", i);
            return 1;
        }
    }
    std::vector<double> none, marked;
    bool first = true;
    for (int r = 0; r < kRuns; r++) {
        for (auto &w : wins) {   // as a killed Zarn leaves them, or not at all
            RemovePropA(w->hwnd, ZARN_MARK);
            ShowWindow(w->hwnd, SW_SHOWNOACTIVATE);
        }
        PumpFor(500);   // let the display settle: the start is timed, not the windows
        none.push_back(StartUp(zarn, first));
        first = false;
        for (auto &w : wins) {
            ShowWindow(w->hwnd, SW_HIDE);
            SetPropA(w->hwnd, ZARN_MARK, (HANDLE)1);
        }
        PumpFor(500);
        marked.push_back(StartUp(zarn, false));
    }
    printf("Zarn's start-up, from its start to its message loop (%d runs each):\n", kRuns);
    Print("no marked window waiting", none);
    Print("50 marked windows waiting", marked);
    double a = Median(none), b = Median(marked);
    if (a > 0 && b > 0)
        printf("  ratio %.2f; %.1f ms for each window taken back\n", b / a, (b - a) / kMarked);
    for (auto &w : wins)
        w->proc.Kill();
    return 0;
}
