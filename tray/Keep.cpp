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

/* A destruction check under way: a WM_NULL queued to the window's thread. */
enum { CHECK_NONE, CHECK_ASKED, CHECK_AGAIN };

typedef struct KeptWindow {
    HWND window;     /* null: a free slot */
    HANDLE process;  /* the window's program, or null */
    HANDLE wait;     /* the pool's wait on it, or null */
    int check;       /* CHECK_* */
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
    k->check = CHECK_NONE;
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

/* Drops a window's record; one that still exists is given back first. */
static void ForgetWindow(HWND window)
{
    if (IsWindow(window))
        GiveBackWindow(window);
    TrayRemoveWindow(window);
    RemovePropA(window, ZARN_MARK);
}

/* The window's thread has got to the WM_NULL: a window destroyed by then is
   gone; one reported again meanwhile is looked at once more. */
static VOID CALLBACK CheckAnswered(HWND window, UINT msg, ULONG_PTR data, LRESULT result)
{
    (void)msg, (void)data, (void)result;
    KeptWindow *k = FindKept(window);
    int again = k && k->check == CHECK_AGAIN;
    if (k)
        k->check = CHECK_NONE;
    if (!IsWindow(window))
        ForgetWindow(window);
    else if (again)
        CheckWindowGone(window);
}

/* A window being destroyed exists until its thread is done with it, and a
   thread that sends to another one inside WM_DESTROY answers meanwhile: so
   nothing is decided from an answer now. The window's thread is asked to
   answer when it gets there, and Zarn goes on; the hook reports the end of
   the destruction too, and the end of the program is watched, so a window
   that is gone is always looked at again. A flood of reports costs one
   question per window at a time. */
void CheckWindowGone(HWND window)
{
    if (!TrayFindId(window))
        return;
    if (!IsWindow(window)) {
        ForgetWindow(window);
        return;
    }
    KeptWindow *k = FindKept(window);
    if (k && k->check != CHECK_NONE) {
        k->check = CHECK_AGAIN;
        return;
    }
    if (SendMessageCallbackA(window, WM_NULL, 0, 0, CheckAnswered, 0)) {
        if (k)
            k->check = CHECK_ASKED;
    } else if (!IsWindow(window)) {
        ForgetWindow(window);
    }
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
