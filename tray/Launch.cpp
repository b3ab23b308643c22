/*
 * "/J": start a program and tray its main window once it exists.
 * Each launch has a worker of its own that starts the program, waits for it
 * and searches for its window, and posts the window back: Zarn's window
 * procedure never waits for a program, and launches run side by side.
 */
#include <windows.h>
#include <string.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Launch.h"
#include "Actions.h"

#define LAUNCH_READY_WAIT   30000   /* ms the worker waits for the program to be ready */
#define LAUNCH_SEARCH_TIME  30000   /* ms of searching after the program is ready */
#define LAUNCH_SEARCH_PAUSE 500     /* ms between two passes */
#define LAUNCH_FULL_SCORE   4

/* The windows the workers have reported and Zarn has not taken yet: any
   program can post MSG_WINDOW_LAUNCHED, so Zarn trays only a window found
   by one of its own workers in the process that worker started. A report
   is held from its posting until the window procedure takes it. */
#define LAUNCH_REPORTS_MAX 32

typedef struct LaunchReport {
    DWORD processId;   /* 0: a free slot */
    HWND window;
} LaunchReport;

static LaunchReport g_reports[LAUNCH_REPORTS_MAX];
static SRWLOCK g_reportsLock = SRWLOCK_INIT;

/* The worker's search for the started program's main window. */
typedef struct LaunchSearch {
    DWORD processId;
    HWND bestWindow;
    int bestScore;     /* -1 until a window of the process has been rated */
} LaunchSearch;

/* A writable copy: CreateProcessW may write into its command line. */
static WCHAR *CopyCommand(const WCHAR *commandLine)
{
    if (!commandLine)
        return NULL;
    size_t size = (lstrlenW(commandLine) + 1) * sizeof(WCHAR);
    WCHAR *copy = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, size);
    if (copy)
        memcpy(copy, commandLine, size);
    return copy;
}

static void FreeCommand(WCHAR *command)
{
    if (command)
        HeapFree(GetProcessHeap(), 0, command);
}

static DWORD WINAPI LaunchWorker(LPVOID command);

/* Holds the report and posts it; 0 while every slot is taken. */
static int ReportWindow(DWORD processId, HWND window)
{
    LaunchReport *slot = NULL;
    AcquireSRWLockExclusive(&g_reportsLock);
    for (int i = 0; i < LAUNCH_REPORTS_MAX && !slot; i++)
        if (!g_reports[i].processId)
            slot = &g_reports[i];
    if (slot) {
        slot->processId = processId;
        slot->window = window;
    }
    ReleaseSRWLockExclusive(&g_reportsLock);
    if (slot && !PostMessageA(GetMainWindow(), MSG_WINDOW_LAUNCHED, (WPARAM)window, 0)) {
        AcquireSRWLockExclusive(&g_reportsLock);
        slot->processId = 0;
        ReleaseSRWLockExclusive(&g_reportsLock);
    }
    return slot != NULL;
}

int TakeLaunchedWindow(HWND window)
{
    DWORD processId = 0;
    if (!window || !GetWindowThreadProcessId(window, &processId) || !processId)
        return 0;
    int found = 0;
    AcquireSRWLockExclusive(&g_reportsLock);
    for (int i = 0; i < LAUNCH_REPORTS_MAX && !found; i++)
        if (g_reports[i].processId == processId && g_reports[i].window == window) {
            g_reports[i].processId = 0;
            found = 1;
        }
    ReleaseSRWLockExclusive(&g_reportsLock);
    return found;
}

/* The worker owns the copy from its start; Zarn goes on at once. */
void LaunchAndTray(const WCHAR *commandLine)
{
    WCHAR *command = CopyCommand(commandLine);
    if (!command)
        return;
    HANDLE worker = CreateThread(NULL, 0, LaunchWorker, command, 0, NULL);
    if (worker)
        CloseHandle(worker);
    else
        FreeCommand(command);
}

/* EnumWindows callback over a LaunchSearch; rates windows of its process. */
static BOOL CALLBACK ScoreLaunchedWindow(HWND window, LPARAM param)
{
    LaunchSearch *search = (LaunchSearch *)param;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != search->processId)
        return TRUE;

    /* Only an ordinary window is ever reported: the first one met stays. */
    if (search->bestScore < LAUNCH_FULL_SCORE && IsOrdinaryWindow(window)) {
        search->bestScore = LAUNCH_FULL_SCORE;
        search->bestWindow = window;
    }
    return TRUE;
}

/* Starts the program, waits (bounded) until it is ready for input, then
   looks for its main window and reports it to Zarn's window. */
static DWORD WINAPI LaunchWorker(LPVOID param)
{
    WCHAR *command = (WCHAR *)param;

    /* The program starts as Zarn was started (show state, position, title),
       but without Zarn's standard handles. */
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    si.hStdInput = NULL;
    si.hStdOutput = NULL;
    si.hStdError = NULL;

    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    if (CreateProcessW(NULL, command, NULL, NULL, FALSE, CREATE_NEW_PROCESS_GROUP,
                       NULL, NULL, &si, &pi)) {
        LaunchSearch search;
        search.processId = pi.dwProcessId;
        search.bestWindow = NULL;
        search.bestScore = -1;
        WaitForInputIdle(pi.hProcess, LAUNCH_READY_WAIT);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);

        DWORD start = GetTickCount();
        while ((DWORD)(GetTickCount() - start) < LAUNCH_SEARCH_TIME) {
            EnumWindows(ScoreLaunchedWindow, (LPARAM)&search);
            if (search.bestScore >= LAUNCH_FULL_SCORE &&
                ReportWindow(pi.dwProcessId, search.bestWindow))
                break;   /* (no free slot: reported at a later pass) */
            Sleep(LAUNCH_SEARCH_PAUSE);
        }
    }
    FreeCommand(command);
    return 0;
}
