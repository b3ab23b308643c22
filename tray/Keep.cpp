/*
 * What keeps a trayed window from being lost. While a window is registered
 * it carries Zarn's mark, a window property, so that a Zarn started after a
 * crash can take it back (nothing is written to disk, and a window without
 * the mark is never touched, whatever its handle). Its program is waited
 * for on the thread pool, so that a program killed without a destruction
 * report takes its icon with it at once, without polling.
 */
#include <windows.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Registry.h"
#include "Actions.h"
#include "Keep.h"

#define KEEP_SLOTS    TRAY_LAST_ID   /* at least one per trayed window */
#define PROBE_TIMEOUT 500            /* ms a window's thread gets to show it is alive */

typedef struct KeptWindow {
    HWND window;     /* null: a free slot */
    HANDLE process;  /* the window's program, or null */
    HANDLE wait;     /* the pool's wait on it, or null */
} KeptWindow;

static KeptWindow g_kept[KEEP_SLOTS];

static KeptWindow *FindKept(HWND window)
{
    for (int i = 0; i < KEEP_SLOTS; i++)
        if (g_kept[i].window == window)
            return &g_kept[i];
    return NULL;
}

/* On a pool thread: the program has ended. Its window is checked on the
   main thread as a destruction report would be. */
static VOID CALLBACK OnProgramEnded(PVOID window, BOOLEAN timedOut)
{
    (void)timedOut;
    PostMessageA(GetMainWindow(), MSG_WINDOW_DESTROYED, (WPARAM)window, 0);
}

static void WatchProgram(KeptWindow *k)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(k->window, &pid);
    k->process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : NULL;
    if (k->process &&
        !RegisterWaitForSingleObject(&k->wait, k->process, OnProgramEnded, (PVOID)k->window,
                                     INFINITE, WT_EXECUTEINWAITTHREAD | WT_EXECUTEONLYONCE)) {
        CloseHandle(k->process);
        k->process = NULL;
        k->wait = NULL;
    }
}

static void ReleaseKept(KeptWindow *k)
{
    RemovePropA(k->window, ZARN_MARK);
    if (k->wait)
        UnregisterWaitEx(k->wait, INVALID_HANDLE_VALUE);   /* its callback only posts */
    if (k->process)
        CloseHandle(k->process);
    k->window = NULL;
    k->process = NULL;
    k->wait = NULL;
}

void KeepTrayedWindow(HWND window)
{
    if (!window || FindKept(window))
        return;
    SetPropA(window, ZARN_MARK, (HANDLE)1);
    KeptWindow *k = FindKept(NULL);
    if (!k)
        return;
    k->window = window;
    WatchProgram(k);
}

void ReleaseTrayedWindow(HWND window)
{
    KeptWindow *k = window ? FindKept(window) : NULL;
    if (k)
        ReleaseKept(k);
    else if (window)
        RemovePropA(window, ZARN_MARK);
}

void UnmarkWindow(HWND window)
{
    RemovePropA(window, ZARN_MARK);
}

void ReleaseAllWatches(void)
{
    for (int i = 0; i < KEEP_SLOTS; i++)
        if (g_kept[i].window)
            ReleaseKept(&g_kept[i]);
}

void ForgetWindow(HWND window)
{
    /* A window that still exists is never dropped without being given back. */
    if (IsWindow(window))
        GiveBackWindow(window);
    TrayRemoveWindow(window);
    RemovePropA(window, ZARN_MARK);
}

void CheckWindowGone(HWND window)
{
    if (!TrayFindId(window))
        return;
    if (IsWindow(window)) {
        /* A window being destroyed exists until its thread is done with it,
           and that thread answers nothing before then; a window that
           answers (or whose thread is hung) is alive and stays trayed. */
        DWORD_PTR answer;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, PROBE_TIMEOUT, &answer);
        if (IsWindow(window))
            return;
    }
    ForgetWindow(window);
}

static BOOL CALLBACK TakeBackWindow(HWND window, LPARAM count)
{
    if (!GetPropA(window, ZARN_MARK) || TrayFindId(window))
        return TRUE;
    if (!TrayAdoptWindow(window)) {
        ForgetWindow(window);   /* no id left, or no longer trayable: shown */
        return TRUE;
    }
    /* A trayed window that was minimized meanwhile belongs in the tray. */
    if (IsWindowVisible(window) && IsIconic(window))
        HideTrayedWindow(window);
    (*(int *)count)++;
    return TRUE;
}

int TakeBackMarkedWindows(void)
{
    int count = 0;
    EnumWindows(TakeBackWindow, (LPARAM)&count);
    return count;
}
