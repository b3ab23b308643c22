/*
 * A small window program for the tests, with switchable styles:
 *   /title=TEXT /nosysmenu /popup /disabled /tiny /min /hidden /late=MS
 *   /child /owned /sysret=N /log=FILE /handoff=CMD /exitafter=MS /noshow-icon
 *   /busy=MS (not ready for input for MS ms at start) /ticks (log start and
 *   ready tick counts) /cmdshow (show the window as WinMain's nCmdShow says)
 *   /destroysend=MS (WM_DESTROY waits MS ms on another thread, answering
 *   sent messages meanwhile, and the program stays after its window is gone)
 *   /count=N (N-1 more windows of the same kind on the same thread, titled
 *   "<title> 2" .. "<title> N", shown at once after the first)
 *   /hookdll=PATH (the ZarnDLL.DLL that TW_STARTHOOK uses)
 * It logs the messages tests care about to FILE, one line each.
 */
#include <windows.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "testwin.h"
#include "ZarnMsg.h"

// A test window program whose behaviour is set by command-line switches. WinMain reads them
// through Option, may hand off to another program or sleep, registers the class, and creates the
// main window plus any child, owned or extra windows. It then shows the window at once, later by
// timer, or not at all, and runs the message loop. WndProc logs size, show and system-command
// messages, answers the TW_ messages tests send to change icons, titles, the minimize result or a
// hook, and counts Zarn's report messages.
static char g_title[256] = "Zarn Test Window";
static char g_log[MAX_PATH];
static HWND g_child, g_owned, g_ownedEdit;
// Nonzero: WndProc returns this for SC_MINIMIZE instead of letting DefWindowProc minimize; set by
// /sysret or TW_SYSRESULT.
static LRESULT g_sysResult;
// Delay before timer 1 shows the main window; 0 means it is shown during start-up.
static int g_lateMs;
static HWND g_other;   /* /destroysend: a window of another thread */
static DWORD g_destroySendMs;

// Answers WM_APP only after sleeping g_destroySendMs, so the main thread's WM_DESTROY stays
// blocked in SendMessageA that long while still handling messages other threads send it.
static LRESULT CALLBACK OtherProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_APP) {
        Sleep(g_destroySendMs);
        return 1;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

// Creates a message-only window, then sets the event so WinMain goes on only once g_other is set.
static DWORD WINAPI OtherThread(LPVOID ready)
{
    WNDCLASSA oc = {};
    oc.lpfnWndProc = OtherProc;
    oc.hInstance = GetModuleHandleA(NULL);
    oc.lpszClassName = TESTWIN_CLASS "Other";
    RegisterClassA(&oc);
    g_other = CreateWindowExA(0, oc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                              oc.hInstance, NULL);
    SetEvent((HANDLE)ready);
    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0)
        DispatchMessageA(&msg);
    return 0;
}

// Opens and closes the file for each line, so every line is on disk at once for a test reading it
// while the program runs; does nothing without /log or when the file cannot be opened.
static void Log(const char *fmt, ...)
{
    if (!g_log[0])
        return;
    FILE *f = fopen(g_log, "a");
    if (!f)
        return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(f, fmt, ap);
    va_end(ap);
    fputc('\n', f);
    fclose(f);
}

// Case-insensitive prefix match where the next character must end the argument or be '='. For
// "/late=500", Option("/late") gives "500", while "/latex" does not match. A bare switch gives "",
// an absent one NULL, and the first match wins.
static const char *Option(const char *name)
{
    size_t n = strlen(name);
    for (int i = 1; i < __argc; i++)
        if (_strnicmp(__argv[i], name, n) == 0 && (__argv[i][n] == 0 || __argv[i][n] == '='))
            return __argv[i][n] == '=' ? __argv[i] + n + 1 : "";
    return NULL;
}

static long g_reports;   /* hook reports this window received */

/* The library TW_STARTHOOK calls, loaded on first use. */
static FARPROC HookExport(const char *name)
{
    // Loaded once and kept; a failed load leaves it null, so the next call tries again.
    static HMODULE dll;
    if (!dll) {
        const char *path = Option("/hookdll");
        dll = LoadLibraryA(path && *path ? path : ZARN_DLL_NAME);
    }
    return dll ? GetProcAddress(dll, name) : NULL;
}

static DWORD WINAPI IdleThread(LPVOID)
{
    Sleep(INFINITE);
    return 0;
}

static LRESULT StartForeignHook(HWND hwnd, DWORD thread)
{
    // Thread 0 means an idle thread of this process, created once on first need, whose id stays in
    // this static. The result is StartHook's HGLOBAL, or 0 when the export is not found.
    static DWORD idle;
    if (!thread) {
        if (!idle)
            CloseHandle(CreateThread(NULL, 0, IdleThread, NULL, 0, &idle));
        thread = idle;
    }
    typedef HGLOBAL(WINAPI * Start)(DWORD, HWND);
    Start start = (Start)(void *)HookExport("StartHook");
    return start ? (LRESULT)start(thread, hwnd) : 0;
}

static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_SYSCOMMAND:
        // SC_ codes use the upper bits of wParam, so the low four bits are masked off before
        // logging and comparing.
        Log("syscommand %04x %ld", (unsigned)(wp & 0xFFF0), (long)lp);
        if ((wp & 0xFFF0) == SC_MINIMIZE && g_sysResult)
            return g_sysResult;
        break;
    case WM_SIZE:
        Log("size %u", (unsigned)wp);
        break;
    case WM_SHOWWINDOW:
        Log("showwindow %u", (unsigned)wp);
        break;
    case WM_TIMER:
        // Both timers fire once: timer 1 is the late show, timer 2 the /exitafter end.
        KillTimer(hwnd, wp);
        if (wp == 1)
            ShowWindow(hwnd, Option("/min") ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
        else if (wp == 2)
            DestroyWindow(hwnd);
        return 0;
    case TW_SETICON: {
        HICON icon = LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(1));
        // wParam 0 sets the small icon from resource 1, 1 clears the small icon, and any other
        // value sets the big icon.
        if (wp == 0)
            SendMessageA(hwnd, WM_SETICON, ICON_SMALL, (LPARAM)icon);
        else if (wp == 1)
            SendMessageA(hwnd, WM_SETICON, ICON_SMALL, 0);
        else
            SendMessageA(hwnd, WM_SETICON, ICON_BIG, (LPARAM)icon);
        return 1;
    }
    case TW_HANG:
        // lParam 0 hangs the thread for good.
        Sleep(lp ? (DWORD)lp : INFINITE);
        return 0;
    case TW_SETTITLE: {
        char text[300] = "";
        // wParam 0 leaves the title empty; otherwise it becomes "<title> N", e.g. "Zarn Test
        // Window 3".
        if (wp)
            snprintf(text, sizeof text, "%s %u", g_title, (unsigned)wp);
        SetWindowTextA(hwnd, text);
        return 1;
    }
    case TW_CHILDTITLE: {
        char text[64];
        snprintf(text, sizeof text, "inner %u", (unsigned)wp);
        SetWindowTextA(lp ? g_owned : g_child, text);
        return 1;
    }
    case TW_FOCUSOWNED:
        if (g_ownedEdit) {
            SetForegroundWindow(g_owned);
            SetFocus(g_ownedEdit);
        }
        return 1;
    case TW_LONGTITLE: {
        // Builds a title of wParam bytes. lParam 0 gives all 'x'. lParam 1 puts '\x82' at even and
        // '\xa0' at odd positions; lParam 2 starts with 'a' and shifts the pairs by one. E.g. n=5,
        // lParam 1 gives 82 a0 82 a0 82, and the final '\x82' is dropped, leaving four bytes.
        size_t n = (size_t)wp;
        char *text = (char *)HeapAlloc(GetProcessHeap(), 0, n + 1);
        if (!text)
            return 0;
        size_t i = 0;
        if (lp == 2 && n)
            text[i++] = 'a';
        for (; i < n; i++)
            text[i] = lp == 0 ? 'x' : (i % 2 == (lp == 2 ? 1u : 0u)) ? '\x82' : '\xa0';
        if (lp != 0 && n && text[n - 1] == '\x82')
            n--;   /* no half character at the end */
        text[n] = 0;
        SetWindowTextA(hwnd, text);
        HeapFree(GetProcessHeap(), 0, text);
        return 1;
    }
    case TW_SYSRESULT:
        g_sysResult = (LRESULT)wp;
        return 1;
    case TW_STARTHOOK:
        return StartForeignHook(hwnd, (DWORD)wp);
    case TW_ENDHOOK: {
        typedef HGLOBAL(WINAPI * End)(HGLOBAL);
        End end = (End)(void *)HookExport("EndHook");
        // 1 only when the export exists and EndHook returns NULL.
        return end && end((HGLOBAL)wp) == NULL;
    }
    case TW_REPORTS:
        return g_reports;
    case MSG_ICON_CHANGED:
    case MSG_WINDOW_DESTROYED:
    case MSG_WINDOW_MINIMIZED:
    case MSG_WINDOW_KEPT:
        g_reports++;
        return 0;
    case WM_COPYDATA:
        // Only title reports are counted, but every WM_COPYDATA is answered with 1.
        if (((const COPYDATASTRUCT *)lp)->dwData == COPYDATA_TITLE)
            g_reports++;
        return 1;
    case WM_DESTROY:
        Log("destroy");
        // With /destroysend, no quit message is posted, so the loop keeps running after the window
        // is gone.
        if (g_other) {
            SendMessageA(g_other, WM_APP, 0, 0);
            Log("destroy sent");
            return 0;   /* the program stays */
        }
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int cmdShow)
{
    // Taken before /busy sleeps, so the ticks line covers that delay.
    DWORD startTick = GetTickCount();
    const char *v;
    if ((v = Option("/title")))
        lstrcpynA(g_title, v, sizeof g_title);
    if ((v = Option("/log")))
        lstrcpynA(g_log, v, sizeof g_log);
    // Written before /handoff or /busy, so the process id is known even if no window ever comes.
    Log("started %lu", GetCurrentProcessId());   /* so a program never ready can be ended */
    if ((v = Option("/sysret")))
        g_sysResult = atoi(v);
    if ((v = Option("/late")))
        g_lateMs = atoi(v);
    if ((v = Option("/handoff"))) {
        /* Starts another program and leaves at once, as some launchers do. */
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi;
        char cmd[1024];
        lstrcpynA(cmd, v, sizeof cmd);
        // Both handles are closed at once: the launcher leaves without waiting for the program it
        // started.
        if (CreateProcessA(NULL, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        return 0;
    }
    if ((v = Option("/busy")))
        Sleep((DWORD)atoi(v));
    if ((v = Option("/destroysend"))) {
        g_destroySendMs = (DWORD)atoi(v);
        HANDLE ready = CreateEventA(NULL, TRUE, FALSE, NULL);
        CloseHandle(CreateThread(NULL, 0, OtherThread, ready, 0, NULL));
        // WM_DESTROY relies on g_other, so the window is created only after the other thread has
        // made it.
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }

    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = TESTWIN_CLASS;
    // /noclassicon leaves the class without icons.
    if (!Option("/noclassicon")) {
        wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1));
        wc.hIconSm = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON, 16, 16, 0);
    }
    RegisterClassExA(&wc);

    DWORD style = WS_OVERLAPPEDWINDOW;
    if (Option("/nosysmenu"))
        style = WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
    if (Option("/popup"))
        style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    if (Option("/disabled"))
        style |= WS_DISABLED;
    int w = 320, h = 200;
    if (Option("/tiny"))
        w = h = 8;
    // /tiny without /popup drops the caption and frame; /tiny with /popup keeps its caption.
    if (Option("/tiny") && !Option("/popup"))
        style = WS_POPUP | WS_SYSMENU;   /* a caption would make it bigger */
    HWND hwnd = CreateWindowExA(0, TESTWIN_CLASS, g_title, style, 100, 100, w, h,
                                NULL, NULL, instance, NULL);
    if (!hwnd)
        return 1;
    if (Option("/child"))
        g_child = CreateWindowExA(0, "STATIC", "inner", WS_CHILD | WS_VISIBLE, 10, 10, 100, 20,
                                  hwnd, NULL, instance, NULL);
    if (Option("/owned")) {
        WNDCLASSA oc = {};
        oc.lpfnWndProc = DefWindowProcA;
        oc.hInstance = instance;
        oc.lpszClassName = TESTWIN_CLASS "Owned";
        RegisterClassA(&oc);
        g_owned = CreateWindowExA(WS_EX_DLGMODALFRAME, TESTWIN_CLASS "Owned", "owned",
                                  WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 200, 200, 120,
                                  hwnd, NULL, instance, NULL);
        g_ownedEdit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER,
                                      10, 10, 150, 24, g_owned, NULL, instance, NULL);
    }
    if ((v = Option("/exitafter")))
        SetTimer(hwnd, 2, (UINT)atoi(v), NULL);

    // /hidden wins over /late, which wins over /cmdshow, then the default show.
    if (Option("/hidden"))
        ;
    else if (g_lateMs)
        SetTimer(hwnd, 1, (UINT)g_lateMs, NULL);
    else if (Option("/cmdshow"))
        ShowWindow(hwnd, cmdShow);
    else
        ShowWindow(hwnd, Option("/min") ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    if ((v = Option("/count"))) {
        // Windows 2..N share the style and size, each offset by 4 pixels times its index.
        for (int i = 2; i <= atoi(v); i++) {
            char title[300];
            snprintf(title, sizeof title, "%s %d", g_title, i);
            HWND more = CreateWindowExA(0, TESTWIN_CLASS, title, style, 100 + 4 * i, 100 + 4 * i, w, h,
                                        NULL, NULL, instance, NULL);
            if (more)
                ShowWindow(more, SW_SHOWNORMAL);
        }
    }
    if (Option("/ticks"))
        Log("ticks %lu %lu", startTick, GetTickCount());
    // Logged after showing or its timer is set up, so a test can wait for this line; the loop ends
    // on the WM_QUIT posted in WM_DESTROY.
    Log("ready %p", (void *)hwnd);

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
