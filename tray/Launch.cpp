/*
 * "/J": start a program and tray its main window once it exists.
 * The main thread only waits for the program to become ready for input; a
 * worker of each launch searches for the window and posts it back, so the
 * search never holds up Zarn's messages.
 */
#include <windows.h>
#include <string.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Launch.h"
#include "Actions.h"

#define LAUNCH_READY_WAIT   30000   /* ms the main thread waits for the program */
#define LAUNCH_SEARCH_TIME  30000   /* ms of searching after the program is ready */
#define LAUNCH_SEARCH_PAUSE 500     /* ms between two passes */
#define LAUNCH_FULL_SCORE   4

/* What the worker of one launch owns from its start: the command copy (null
   if it could not be made) and the ready event (null if it could not be
   created). The worker frees the one and signals and closes the other. */
typedef struct LaunchRequest {
    WCHAR *command;
    HANDLE ready;
} LaunchRequest;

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

static void ReleaseReady(HANDLE *ready)
{
    if (!*ready)
        return;
    SetEvent(*ready);
    CloseHandle(*ready);
    *ready = NULL;
}

static DWORD WINAPI LaunchWorker(LPVOID param);

void LaunchAndTray(const WCHAR *commandLine)
{
    WCHAR *command = CopyCommand(commandLine);
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, NULL);
    LaunchRequest *request = (LaunchRequest *)HeapAlloc(GetProcessHeap(), 0, sizeof *request);
    HANDLE worker = NULL;
    if (request) {
        request->command = command;
        request->ready = ready;
        worker = CreateThread(NULL, 0, LaunchWorker, request, 0, NULL);
    }
    if (!worker) {
        if (request)
            HeapFree(GetProcessHeap(), 0, request);
        FreeCommand(command);
        if (ready)
            CloseHandle(ready);
        return;
    }
    /* A null event returns at once: the launch goes on without the wait. */
    WaitForSingleObject(ready, LAUNCH_READY_WAIT);
    CloseHandle(worker);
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

static DWORD WINAPI LaunchWorker(LPVOID param)
{
    LaunchRequest *request = (LaunchRequest *)param;
    WCHAR *command = request->command;
    HANDLE ready = request->ready;
    HeapFree(GetProcessHeap(), 0, request);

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
    if (command && CreateProcessW(NULL, command, NULL, NULL, FALSE, CREATE_NEW_PROCESS_GROUP,
                                  NULL, NULL, &si, &pi)) {
        LaunchSearch search;
        search.processId = pi.dwProcessId;
        search.bestWindow = NULL;
        search.bestScore = -1;
        WaitForInputIdle(pi.hProcess, INFINITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        ReleaseReady(&ready);

        DWORD start = GetTickCount();
        while (search.bestScore < LAUNCH_FULL_SCORE) {
            if ((DWORD)(GetTickCount() - start) >= LAUNCH_SEARCH_TIME)
                break;
            EnumWindows(ScoreLaunchedWindow, (LPARAM)&search);
            if (search.bestScore >= LAUNCH_FULL_SCORE) {
                PostMessageA(GetMainWindow(), MSG_WINDOW_LAUNCHED, (WPARAM)search.bestWindow, 0);
                FreeCommand(command);
                return 0;
            }
            Sleep(LAUNCH_SEARCH_PAUSE);
        }
    }
    FreeCommand(command);
    ReleaseReady(&ready);
    return 0;
}
