/*
 * What keeps a trayed window from being lost. While a window is registered
 * it carries Zarn's mark, a window property, so that a Zarn started after a
 * crash can take it back (nothing is written to disk, and a window without
 * the mark is never touched, whatever its handle). Its program is waited
 * for, so that a program killed without a destruction report takes its
 * icon with it at once, without polling.
 *
 * Every wait of Zarn's on another process is here: threads of its own, each
 * blocked in one WaitForMultipleObjects without a time-out on up to 63
 * processes and an event that tells it its set changed. (The system's wait
 * pool is not used: Wine's wakes its threads every few seconds.) So no
 * thread of Zarn's runs while nothing happens.
 */
#include <windows.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Registry.h"
#include "Actions.h"
#include "Keep.h"

#define KEEP_SLOTS    TRAY_LAST_ID   /* at least one per trayed window */
#define WATCH_PER_GROUP (MAXIMUM_WAIT_OBJECTS - 1)   /* beside the group's own event */
#define WATCH_GROUPS  ((KEEP_SLOTS + 8 + WATCH_PER_GROUP - 1) / WATCH_PER_GROUP)   /* and a few others */

/* One process waited for: a duplicate of the caller's handle, closed by
   the group's thread once the watch has ended or been dropped. */
typedef struct Watch {
    HANDLE process;   /* null: a free slot */
    int id;           /* 0: dropped, waiting for the thread to close it */
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
} Watch;

typedef struct WatchGroup {
    HANDLE thread;
    HANDLE changed;   /* auto-reset: the watches changed */
    Watch watches[WATCH_PER_GROUP];
} WatchGroup;

static WatchGroup g_groups[WATCH_GROUPS];
static CRITICAL_SECTION g_watchLock;   /* the watches of every group */
static int g_watchReady;
static int g_lastWatchId;

/* A destruction check under way: a WM_NULL queued to the window's thread. */
enum { CHECK_NONE, CHECK_ASKED, CHECK_AGAIN };

typedef struct KeptWindow {
    HWND window;     /* null: a free slot */
    int watch;       /* the wait on the window's program, or 0 */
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

/* A group's thread: waits for its processes and the change event, posts a
   watch's message once its process has ended, and closes what was dropped.
   It sleeps until one of those happens. */
static DWORD WINAPI WatchThread(LPVOID param)
{
    WatchGroup *g = (WatchGroup *)param;
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    int slots[MAXIMUM_WAIT_OBJECTS];
    DWORD result = WAIT_FAILED;
    for (;;) {
        int count = 1;
        handles[0] = g->changed;
        EnterCriticalSection(&g_watchLock);
        if (result > WAIT_OBJECT_0 && result < WAIT_OBJECT_0 + MAXIMUM_WAIT_OBJECTS) {
            Watch *w = &g->watches[slots[result - WAIT_OBJECT_0]];
            if (w->id) {
                PostMessageA(GetMainWindow(), w->msg, w->wParam, w->lParam);
                w->id = 0;   /* once only */
            }
        }
        for (int i = 0; i < WATCH_PER_GROUP; i++) {
            Watch *w = &g->watches[i];
            if (w->process && !w->id) {
                CloseHandle(w->process);
                w->process = NULL;
            } else if (w->process) {
                slots[count] = i;
                handles[count++] = w->process;
            }
        }
        LeaveCriticalSection(&g_watchLock);
        result = WaitForMultipleObjects((DWORD)count, handles, FALSE, INFINITE);
        if (result == WAIT_FAILED)
            return 0;   /* cannot happen with handles of our own; never spin */
    }
}

int WatchProcess(HANDLE process, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!process)
        return 0;
    if (!g_watchReady) {
        InitializeCriticalSection(&g_watchLock);
        g_watchReady = 1;
    }
    HANDLE own;
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &own, SYNCHRONIZE, FALSE, 0))
        return 0;
    int id = 0;
    EnterCriticalSection(&g_watchLock);
    for (int k = 0; k < WATCH_GROUPS && !id; k++) {
        WatchGroup *g = &g_groups[k];
        for (int i = 0; i < WATCH_PER_GROUP && !id; i++) {
            Watch *w = &g->watches[i];
            if (w->process)
                continue;
            if (!g->thread) {
                if (!g->changed)
                    g->changed = CreateEventA(NULL, FALSE, FALSE, NULL);
                g->thread = g->changed ? CreateThread(NULL, 0, WatchThread, g, 0, NULL) : NULL;
                if (!g->thread)
                    break;   /* try the next group */
            }
            if (++g_lastWatchId <= 0)
                g_lastWatchId = 1;
            id = g_lastWatchId;
            w->process = own;
            w->id = id;
            w->msg = msg;
            w->wParam = wParam;
            w->lParam = lParam;
            SetEvent(g->changed);
        }
    }
    LeaveCriticalSection(&g_watchLock);
    if (!id)
        CloseHandle(own);
    return id;
}

void UnwatchProcess(int id)
{
    if (!id || !g_watchReady)
        return;
    EnterCriticalSection(&g_watchLock);
    for (int k = 0; k < WATCH_GROUPS; k++)
        for (int i = 0; i < WATCH_PER_GROUP; i++)
            if (g_groups[k].watches[i].id == id) {
                g_groups[k].watches[i].id = 0;   /* its thread closes the handle */
                SetEvent(g_groups[k].changed);
            }
    LeaveCriticalSection(&g_watchLock);
}

/* The end of the window's program is checked on the main thread as a
   destruction report would be. */
static void WatchProgram(KeptWindow *k)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(k->window, &pid);
    HANDLE process = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : NULL;
    k->watch = WatchProcess(process, MSG_WINDOW_DESTROYED, (WPARAM)k->window, 0);
    if (process)
        CloseHandle(process);
}

static void ReleaseKept(KeptWindow *k)
{
    RemovePropA(k->window, ZARN_MARK);
    UnwatchProcess(k->watch);
    k->window = NULL;
    k->watch = 0;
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
