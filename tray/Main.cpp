/*
 * Zarn's frame: start mode, the single-instance mutex and the hand-over to
 * a running Zarn, binding the hooks, the hidden main window, the message loop
 * and the teardown in a fixed order.
 */
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>
#include <stdlib.h>
#include <string.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Registry.h"
#include "WndProc.h"
#include "Menus.h"
#include "Hotkeys.h"
#include "Hooks.h"
#include "Keep.h"
#include "Rules.h"

#if defined(_M_IX86) || defined(__i386__)
static_assert(sizeof(WNDCLASSEXA) == 48, "WNDCLASSEXA");
static_assert(NOTIFYICONDATAW_V1_SIZE == 152, "NOTIFYICONDATAW first form");
static_assert(sizeof(STARTUPINFOA) == 68, "STARTUPINFOA");
static_assert(sizeof(PROCESSENTRY32) == 296, "PROCESSENTRY32");
static_assert(sizeof(WINDOWPLACEMENT) == 44, "WINDOWPLACEMENT");
static_assert(sizeof(OSVERSIONINFOA) == 148, "OSVERSIONINFOA");
#endif

#define LOOP_FAILURE_LIMIT 100   /* failed GetMessageA calls in a row that end Zarn */
#define LOOP_FAILURE_PAUSE 50    /* ms waited before each further try */

static HWND g_mainWindow;
static HICON g_smallIcon;
static UINT g_taskbarCreated;
static WCHAR *g_startCommand;

HWND GetMainWindow(void) { return g_mainWindow; }
HICON GetSmallIcon(void) { return g_smallIcon; }
UINT GetTaskbarCreatedMessage(void) { return g_taskbarCreated; }

/* This process's arguments, split from the wide command line by the
   platform's rules, so that no character of a command is lost. */
static WCHAR **g_args;
static int g_argCount;

static void ReadArguments(void)
{
    if (g_args)
        return;
    g_args = CommandLineToArgvW(GetCommandLineW(), &g_argCount);
    if (!g_args)
        g_argCount = 0;
}

int StartModeOf(int argc, WCHAR *const *argv)
{
    if (argc < 2 || !argv || !argv[1])
        return START_NONE;
    const WCHAR *opt = argv[1];
    int mode = START_NONE;
    if (opt[0] == '/' && opt[1] == 'J')
        mode = START_LAUNCH;
    else if (opt[0] == '/' && opt[1] == 'O')
        mode = START_OPEN;
    return (mode != START_NONE && argc >= 3 && argv[2]) ? mode : START_NONE;
}

static int GetStartMode(void)
{
    ReadArguments();
    return StartModeOf(g_argCount, g_args);
}

/* The command is argument 2, whole; only called when the mode is not 0. */
static const WCHAR *StartCommand(void)
{
    return g_argCount >= 3 ? g_args[2] : L"";
}

/* The command in the ANSI code page, for a peer that takes only that: null
   when a character would be lost. Freed with HeapFree. */
static char *AnsiCopy(const WCHAR *text)
{
    BOOL lossy = FALSE;
    int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, NULL, 0, NULL, &lossy);
    if (size <= 0 || lossy)
        return NULL;
    char *ansi = (char *)HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size);
    if (ansi)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, -1, ansi, size, NULL, NULL);
    return ansi;
}

/* Sends one hand-over; 1 when it was sent and answered with `handled`. */
static int SendHandOver(HWND running, ULONG_PTR kind, const void *data, DWORD size, LRESULT handled)
{
    COPYDATASTRUCT cds;
    cds.dwData = kind;
    cds.cbData = size;
    cds.lpData = (void *)data;
    DWORD_PTR answer = 0;
    /* A running Zarn that does not answer is not waited on for ever. */
    if (!SendMessageTimeoutW(running, WM_COPYDATA, 0, (LPARAM)&cds, SMTO_ABORTIFHUNG,
                             HANDOVER_TIMEOUT, &answer))
        return 0;
    return (LRESULT)answer == handled;
}

static void ForwardToRunningInstance(int mode, HWND running)
{
    if (mode == START_NONE)
        return;
    for (int i = 0; !running && i < 10; i++)
        running = FindWindowA(ZARN_CLASS_NAME, NULL);
    if (!running)
        return;
    const WCHAR *command = StartCommand();
    if (mode == START_LAUNCH &&
        SendHandOver(running, COPYDATA_LAUNCH_WIDE, command,
                     (DWORD)((lstrlenW(command) + 1) * sizeof(WCHAR)), COPYDATA_HANDLED))
        return;
    /* An open command, or a Zarn that does not know the wide kind: the
       ANSI kind, as long as it carries the command whole. */
    char *ansi = AnsiCopy(command);
    if (ansi) {
        SendHandOver(running, (ULONG_PTR)mode, ansi, (DWORD)strlen(ansi) + 1, 0);
        HeapFree(GetProcessHeap(), 0, ansi);
    }
}

HWND CreateMainWindow(HINSTANCE instance, int *exitCode)
{
    TrayRegistryInit();

    g_smallIcon = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(IDI_ZARN), IMAGE_ICON,
                                    16, 16, LR_DEFAULTCOLOR);
    WNDCLASSEXA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ZarnWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_ZARN));
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = ZARN_CLASS_NAME;
    wc.hIconSm = g_smallIcon;
    if (!RegisterClassExA(&wc)) {
        *exitCode = -3;
        return NULL;
    }
    HWND window = CreateWindowExA(0, ZARN_CLASS_NAME, ZARN_WINDOW_NAME, WS_SYSMENU,
                                  0, 0, 0, 0, NULL, NULL, instance, NULL);
    if (!window) {
        *exitCode = -1;
        return NULL;
    }
    g_mainWindow = window;
    UpdateWindow(window);
    *exitCode = 0;
    return window;
}

void RegisterTaskbarCreated(void)
{
    g_taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
}

static void RunMessageLoop(HWND window)
{
    MSG msg;
    int failures = 0;
    for (;;) {
        BOOL got = GetMessageA(&msg, window, 0, 0);
        if (got > 0) {
            /* Dispatch before translate, and only the main window's messages. */
            DispatchMessageA(&msg);
            TranslateMessage(&msg);
            failures = 0;
            continue;
        }
        /* A message the system could not hand over (a huge WM_COPYDATA) fails
           this once; only the quit message, the end of the window or a
           failure that persists ends the loop, and a repeated failure waits
           for input rather than spin. */
        if (got == 0 || !IsWindow(window) || ++failures > LOOP_FAILURE_LIMIT)
            break;
        if (failures > 1)
            MsgWaitForMultipleObjects(0, NULL, FALSE, LOOP_FAILURE_PAUSE, QS_ALLINPUT);
    }
}

void TearDownZarn(HWND window)
{
    /* However the loop ended, no window stays hidden without Zarn: a window
       still alive (a WM_QUIT from anyone) goes the ordinary way, which gives
       every trayed window back; what is left is given back here. */
    if (IsWindow(window))
        DestroyWindow(window);
    TrayRestoreAll();
    RulesStop();
    HotkeyUnregisterAll(window);
    DestroyTrayMenus();
    TrayRegistryFree();
    UnbindHookLibrary();
}

static void PostStartCommand(HWND window, int mode)
{
    /* Sized to the command, however long; the window procedure frees it. */
    const WCHAR *command = StartCommand();
    size_t size = ((size_t)lstrlenW(command) + 1) * sizeof(WCHAR);
    WCHAR *block = (WCHAR *)LocalAlloc(LMEM_FIXED, size);
    if (!block)
        return;
    memcpy(block, command, size);
    g_startCommand = block;
    if (!PostMessageA(window, MSG_START_COMMAND, (WPARAM)mode, (LPARAM)block)) {
        g_startCommand = NULL;
        LocalFree(block);
    }
}

WCHAR *TakeStartCommand(LPARAM lParam)
{
    WCHAR *block = g_startCommand;
    if (!block || (LPARAM)block != lParam)
        return NULL;
    g_startCommand = NULL;
    return block;
}

static int ReleaseAndExit(HANDLE mutex, int code)
{
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    return code;
}

int ZarnMain(HINSTANCE instance)
{
    int mode = GetStartMode();
    HANDLE mutex = CreateMutexA(NULL, FALSE, ZARN_MUTEX_NAME);
    WaitForSingleObject(mutex, INFINITE);

    if (FindWindowA(ZARN_CLASS_NAME, NULL)) {
        ReleaseAndExit(mutex, 0);
        ForwardToRunningInstance(mode, NULL);
        return 0;
    }
    if (!BindHookLibrary())
        return ReleaseAndExit(mutex, 0);

    int exitCode = 0;
    HWND window = CreateMainWindow(instance, &exitCode);
    if (!window)
        return ReleaseAndExit(mutex, exitCode);

    HoldHelperStarts(1);       /* nothing slow while the mutex is held */
    TakeBackMarkedWindows();   /* windows a Zarn before this one left trayed */
    RulesStart();
    LoadTrayMenus(instance);
    HotkeyRegisterAll(window);
    if (mode != START_NONE)
        PostStartCommand(window, mode);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    HoldHelperStarts(0);

    RegisterTaskbarCreated();
    RunMessageLoop(window);
    TearDownZarn(window);
    return 0;
}
