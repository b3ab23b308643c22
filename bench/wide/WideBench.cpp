// TrayIn and the tray menu at the limit: 253 windows of another program
// whose titles lie outside the ANSI code page ("Café ☕ メモ n"). Prints the
// time of Zarn's TrayIn step for each window (title, icon, record, hook,
// notification request; the shell's own call is the test recorder) and of
// the tray menu from the request until it is on screen (every item measured
// and drawn). It uses only calls that earlier sources of Zarn have too, so
// the same program, built against them, gives the figures from before.
// With "ascii" the titles are "Cafe n": the same text for every version, so
// the cost of the text's own characters (glyphs from other fonts) is left out.
#include <windows.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>
#include "InProcess.h"
#include "Actions.h"
#include "Hooks.h"
#include "Main.h"
#include "Menus.h"
#include "Registry.h"

namespace {

const int kWindows = TRAY_LAST_ID - 1;   // 253: ids 2..254
const int kMenuRuns = 7;

double Now()
{
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t);
    return t.QuadPart * 1000.0 / f.QuadPart;
}

// The other program: kWindows Unicode windows, then it waits to be ended.
int RunWindows(HANDLE ready, bool ascii)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"ZarnWideBench";
    RegisterClassW(&wc);
    for (int i = 0; i < kWindows; i++) {
        wchar_t title[64];
        wsprintfW(title, ascii ? L"Cafe %d" : L"Caf\u00E9 \u2615 \u30E1\u30E2 %d", i);
        CreateWindowExW(0, L"ZarnWideBench", title, WS_OVERLAPPEDWINDOW, 20 + i, 20 + i, 300, 150, NULL,
                        NULL, wc.hInstance, NULL);
    }
    SetEvent(ready);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

struct Collect {
    DWORD pid;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND w, LPARAM lp)
{
    Collect *c = (Collect *)lp;
    DWORD pid = 0;
    char cls[32];
    GetWindowThreadProcessId(w, &pid);
    if (pid == c->pid && GetClassNameA(w, cls, sizeof cls) && lstrcmpA(cls, "ZarnWideBench") == 0)
        c->windows.push_back(w);
    return TRUE;
}

double g_shownAt;

void CALLBACK ShownTick(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(NULL, id);
    HWND menu = FindWindowA((LPCSTR)MAKEINTATOM(32768), NULL);
    if (menu)
        UpdateWindow(menu);
    g_shownAt = Now();   // WM_TIMER comes after every paint of the menu
    EndMenu();
}

// From the request to the tray menu being on screen, painted.
double ShowTrayMenu(HWND owner)
{
    double start = Now();
    g_shownAt = 0;
    SetTimer(NULL, 0, 1, ShownTick);
    ShowPopupMenu(owner, BuildTrayMenu(), 10, 10);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    return g_shownAt ? g_shownAt - start : -1;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && strcmp(argv[1], "/windows") == 0)
        return RunWindows((HANDLE)(ULONG_PTR)strtoull(argv[2], NULL, 10), argc > 3);
    bool ascii = argc > 1 && strcmp(argv[1], "ascii") == 0;

    SECURITY_ATTRIBUTES sa{sizeof sa, NULL, TRUE};
    HANDLE ready = CreateEventA(&sa, TRUE, FALSE, NULL);
    char exe[MAX_PATH], cmd[MAX_PATH + 64];
    GetModuleFileNameA(NULL, exe, sizeof exe);
    snprintf(cmd, sizeof cmd, "\"%s\" /windows %llu%s", exe, (unsigned long long)(ULONG_PTR)ready,
             ascii ? " ascii" : "");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi) ||
        WaitForSingleObject(ready, 120000) != WAIT_OBJECT_0) {
        printf("the window program did not start\n");
        return 1;
    }
    Collect c{pi.dwProcessId, {}};
    EnumWindows(CollectWindow, (LPARAM)&c);

    if (!BindHookLibrary()) {
        printf("ZarnDLL.DLL not found beside the program\n");
        TerminateProcess(pi.hProcess, 0);
        return 1;
    }
    int code = 0;
    HWND main = CreateMainWindow(GetModuleHandleA(NULL), &code);
    LoadTrayMenus(GetModuleHandleA(NULL));
    RegisterTaskbarCreated();

    std::vector<double> trayIn;
    for (HWND w : c.windows) {
        double t = Now();
        int id = TrayAdoptWindow(w);
        trayIn.push_back(Now() - t);
        if (!id)
            printf("window %p was not taken\n", (void *)w);
    }
    double total = 0;
    for (double t : trayIn)
        total += t;
    std::vector<double> menu;
    ShowTrayMenu(main);   // warm up (font caches, icon lookups)
    for (int i = 0; i < kMenuRuns; i++)
        menu.push_back(ShowTrayMenu(main));

    printf("%zu windows of another program, titles %s, %d trayed\n", c.windows.size(),
           ascii ? "in ASCII" : "outside the ANSI code page", TrayListCount() - 1);
    printf("TrayIn step, per window: median %.3f ms, max %.3f ms; all %zu: %.1f ms\n", Median(trayIn),
           *std::max_element(trayIn.begin(), trayIn.end()), trayIn.size(), total);
    printf("tray menu, request to on screen (%d items): median %.1f ms of %d runs\n", TrayListCount() - 1,
           Median(menu), kMenuRuns);

    SendMessageA(main, WM_CLOSE, 0, 0);
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT)
            DispatchMessageA(&msg);
    TearDownZarn(main);
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return 0;
}
