/*
 * Window actions: restore, tray in, hide, minimize, always on top, and the
 * search for the top-level window that holds the keyboard focus.
 */
#include <windows.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Registry.h"
#include "Actions.h"
#include "Hotkeys.h"
#include "Menus.h"
#include "Picker.h"
#include "Text.h"
#include "Rules.h"

int IsZarnWindow(HWND window)
{
    return window && window == GetMainWindow();
}

/* Changes Zarn queued to other programs' windows and not yet carried out,
   each confirmed by a WM_NULL queued behind it. While a window has one, the
   state it shows now says nothing about the state it will have. A restore
   passes through the minimized state, and the hook reports a minimized
   window's WM_ACTIVATE: while a restore is pending, such reports are stale. */
#define QUEUED_MAX (TRAY_LAST_ID + 16)

typedef struct QueuedWindow {
    HWND window;     /* null: a free slot */
    int changes;     /* confirmations still to come */
    int restores;    /* of which restores */
} QueuedWindow;

static QueuedWindow g_queued[QUEUED_MAX];
/* Changes queued while every slot was taken: until they are confirmed, every
   window counts as changing. */
static int g_untracked;
static int g_hidingStopped;   /* Zarn is giving every window back */

static QueuedWindow *FindQueued(HWND window)
{
    for (int i = 0; i < QUEUED_MAX; i++)
        if (g_queued[i].window == window)
            return &g_queued[i];
    return NULL;
}

static int HasQueuedChange(HWND window)
{
    return g_untracked > 0 || FindQueued(window) != NULL;
}

static int IsRestoring(HWND window)
{
    QueuedWindow *q = FindQueued(window);
    return q && q->restores > 0;
}

/* The window's queued reports made on the way through a restore are stale,
   unless it is minimized again by now; reports about other windows are
   handled now, as the window procedure would. */
static void DropStaleReports(HWND window)
{
    HWND zarn = GetMainWindow();
    MSG report;
    if (!zarn || IsIconic(window))
        return;
    while (PeekMessageA(&report, zarn, MSG_WINDOW_MINIMIZED, MSG_WINDOW_MINIMIZED,
                        PM_REMOVE | PM_QS_POSTMESSAGE))
        if ((HWND)report.wParam != window && !HideTrayedWindow((HWND)report.wParam))
            RulesWindowMinimized((HWND)report.wParam);
}

#define CHANGE_RESTORE   1   /* the confirmation's data: a restore */
#define CHANGE_UNTRACKED 2   /* counted in g_untracked, not in a slot */

/* The window's thread has carried out what was queued before the WM_NULL. */
static VOID CALLBACK ChangeCarriedOut(HWND window, UINT msg, ULONG_PTR change, LRESULT result)
{
    (void)msg, (void)result;
    int restore = (change & CHANGE_RESTORE) != 0;
    QueuedWindow *q = (change & CHANGE_UNTRACKED) ? NULL : FindQueued(window);
    if (change & CHANGE_UNTRACKED)
        g_untracked--;
    if (q) {
        q->changes--;
        if (restore && q->restores > 0)
            q->restores--;
        if (q->changes <= 0)
            ZeroMemory(q, sizeof *q);
    }
    if (restore)
        DropStaleReports(window);
}

/* Notes a change just queued to the window, confirmed once its thread gets
   that far. */
static void NoteQueued(HWND window, int restore)
{
    QueuedWindow *q = FindQueued(window);
    if (!q && (q = FindQueued(NULL)) != NULL)
        q->window = window;
    ULONG_PTR change = restore ? CHANGE_RESTORE : 0;
    if (q) {
        q->changes++;
        if (restore)
            q->restores++;
    } else {
        g_untracked++;
        change |= CHANGE_UNTRACKED;
    }
    if (!SendMessageCallbackA(window, WM_NULL, 0, 0, ChangeCarriedOut, change))
        ChangeCarriedOut(window, WM_NULL, change, 0);
}

static int HasPendingChanges(void)
{
    if (g_untracked > 0)
        return 1;
    for (int i = 0; i < QUEUED_MAX; i++)
        if (g_queued[i].window)
            return 1;
    return 0;
}

/* The one rule for giving a window back: it ends shown whatever order its
   thread carries out what Zarn queued to it, because the shows are queued
   behind all of that. Nothing is decided from a state that queued work is
   about to change; a window shown as it is, with nothing of Zarn's pending,
   is left as it is (a maximized window stays maximized). Shows are queued,
   never waited for: a program that does not answer holds up only itself. */
static void QueueShows(HWND window, int activate)
{
    if (!IsWindowVisible(window) || HasQueuedChange(window)) {
        /* Through the minimized state so that SW_RESTORE activates it. */
        ShowWindowAsync(window, SW_SHOWMINIMIZED);
        ShowWindowAsync(window, SW_RESTORE);
    } else if (IsIconic(window)) {
        ShowWindowAsync(window, SW_RESTORE);
        if (activate)
            SetForegroundWindow(window);
    } else if (activate) {
        SetForegroundWindow(window);
    }
    NoteQueued(window, 1);
}

void GiveBackWindow(HWND window)
{
    if (window && !IsZarnWindow(window))
        QueueShows(window, 0);
}

/* The record and the mark go only once the shows are queued: whatever
   happens to Zarn from here on, the window comes back or stays marked. */
void RestoreWindow(HWND window, int removeFromTray)
{
    if (!window || IsZarnWindow(window))
        return;
    QueueShows(window, 1);
    if (removeFromTray)
        TrayRemoveWindow(window);
}

void WaitForPendingChanges(DWORD timeout)
{
    DWORD start = GetTickCount();
    while (HasPendingChanges()) {
        DWORD spent = GetTickCount() - start;
        if (spent >= timeout)
            break;
        /* Only the confirmations (and other sent messages) are handled. */
        MsgWaitForMultipleObjects(0, NULL, FALSE, timeout - spent, QS_SENDMESSAGE);
        MSG msg;
        PeekMessageA(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void TrayRestoreByIdAny(int id, int removeFromTray)
{
    HWND window = TrayFindWindowAny(id);
    if (window)
        RestoreWindow(window, removeFromTray);
}

void StopHiding(int stop)
{
    g_hidingStopped = stop;
}

/* A report while the window's restore is under way is stale: not hidden. */
int HideTrayedWindow(HWND window)
{
    if (g_hidingStopped || IsZarnWindow(window) || !TrayFindId(window) || IsRestoring(window))
        return 0;
    if (!IsWindowVisible(window) && !HasQueuedChange(window))
        return 1;   /* hidden already, and nothing queued will show it */
    ShowWindowAsync(window, SW_HIDE);
    NoteQueued(window, 0);
    return 1;
}

static int HasSystemMenu(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) >> 19) & 1;
}

int IsBeingRestored(HWND window)
{
    return IsRestoring(window);
}

/* Visible, not a pop-up, enabled, titled, and larger than 10 by 10 in its
   restored rectangle (so that a minimized window counts). The title is read
   without asking the window's thread, which may be busy. */
int IsOrdinaryWindow(HWND window)
{
    LONG style = GetWindowLongA(window, GWL_STYLE);
    if (!(style & WS_VISIBLE) || (style & WS_POPUP) || (style & WS_DISABLED))
        return 0;
    WINDOWPLACEMENT placement;
    ZeroMemory(&placement, sizeof placement);
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement))
        return 0;
    const RECT *r = &placement.rcNormalPosition;
    if (r->right - r->left <= 10 || r->bottom - r->top <= 10)
        return 0;
    WCHAR title[2];
    return InternalGetWindowText(window, title, 2) > 0;
}

/* What a window's icon shows: its small icon and title. False for Zarn's
   own window, one without a system menu, or one without any icon. */
static int ReadTrayIcon(HWND window, HICON *icon, WCHAR *title)
{
    if (IsZarnWindow(window) || !HasSystemMenu(window))
        return 0;
    if (!(*icon = GetWindowSmallIcon(window)))
        return 0;
    ReadWindowTitle(window, title, TRAY_TIP_SIZE);
    return 1;
}

int TrayAdoptWindow(HWND window)
{
    HICON icon;
    WCHAR title[TRAY_TIP_SIZE];
    return ReadTrayIcon(window, &icon, title) ? TrayAddIcon(NULL, window, icon, title) : 0;
}

/* The window goes first, its hook and icon after, so that the hide waits
   neither for the shell nor for the hook: the record, with its mark, is in
   place before the hide is queued, and a refused icon gives the window
   back. The hide is queued right behind the minimize: the window goes as
   soon as its thread gets to it, and the hook's report of the minimize
   then finds it hidden already. A window without a hook is never left
   minimized beside its icon either. */
int TrayInWindow(HWND window)
{
    HICON icon;
    WCHAR title[TRAY_TIP_SIZE];
    if (!ReadTrayIcon(window, &icon, title))
        return 0;
    int known = TrayFindId(window);
    int id = known ? known : TrayAddRecord(window);
    if (!id)
        return 0;
    QueuedWindow *q = FindQueued(window);
    if (q)
        q->restores = 0;   /* going into the tray now, whatever came before */
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_MINIMIZE)) {
        ShowWindowAsync(window, SW_MINIMIZE);
        NoteQueued(window, 0);
    }
    HideTrayedWindow(window);
    if (known)
        return 1;
    TrayHookRecord(window);
    if (TrayShowRecordIcon(NULL, id, icon, title))
        return 1;
    GiveBackWindow(window);
    TrayRemoveWindow(window);
    return 0;
}

void ToggleTopMost(HWND window)
{
    if (IsZarnWindow(window))
        return;
    HWND after = (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? HWND_NOTOPMOST
                                                                       : HWND_TOPMOST;
    /* SetWindowPos waits for the window's thread: a program that does not
       answer a short question gets the request queued instead. (Always
       queuing is no choice: Wine drops queued requests to a 32-bit window
       from a 64-bit Zarn.) */
    UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
    DWORD_PTR answer;
    if (!SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, ANSWER_TIMEOUT, &answer))
        flags |= SWP_ASYNCWINDOWPOS;
    SetWindowPos(window, after, 0, 0, 0, 0, flags);
}

static HWND g_beforeMenu;   /* the foreground window when a menu opened */

void NoteForegroundBeforeMenu(void)
{
    HWND window = GetForegroundWindow();
    if (!IsZarnWindow(window))
        g_beforeMenu = window;
}

/* The top-level window of a focus: an owned dialog leads to its owner. */
static HWND TopLevelOf(HWND window)
{
    HWND parent;
    while (window && (parent = GetParent(window)) != NULL)
        window = parent;
    return window;
}

static HWND WindowBeforeMenu(void)
{
    HWND window = g_beforeMenu;
    return window && IsWindow(window) && IsWindowVisible(window) ? window : NULL;
}

void GiveBackForeground(void)
{
    HWND window = WindowBeforeMenu();
    if (window && IsZarnWindow(GetForegroundWindow()))
        SetForegroundWindow(window);
}

/* The focus within the foreground window's thread, as a top-level window. */
static HWND FocusOwnerIn(HWND foreground)
{
    DWORD self = GetCurrentThreadId();
    DWORD other = GetWindowThreadProcessId(foreground, NULL);
    if (!self || !other)
        return NULL;
    int attached = self != other;
    if (attached && !AttachThreadInput(self, other, TRUE))
        return NULL;
    HWND focus = GetFocus();
    if (attached)
        AttachThreadInput(self, other, FALSE);
    return TopLevelOf(focus);
}

/* Only the foreground window's thread is asked: every thread keeps a focus
   of its own, and one that was in front a moment ago may still name it
   while the foreground moves on (the threads catch up one by one). Zarn's
   own window is in front only during or after one of its menus; the focus
   then belongs, for the user, to the window that had it before. Zarn's own
   window is never the result. */
HWND FindFocusedTopLevelWindow(void)
{
    HWND foreground = GetForegroundWindow();
    HWND result = NULL;
    if (IsZarnWindow(foreground))
        result = TopLevelOf(WindowBeforeMenu());
    else if (foreground)
        result = FocusOwnerIn(foreground);
    return IsZarnWindow(result) ? NULL : result;
}

/* Answered non-zero: the window did not minimize itself the standard way. */
static VOID CALLBACK MinimizeAnswered(HWND window, UINT msg, ULONG_PTR data, LRESULT answer)
{
    (void)msg, (void)data;
    if (answer && !IsZarnWindow(window))
        ShowWindowAsync(window, SW_MINIMIZE);
}

void MinimizeWindow(HWND window)
{
    if (!IsZarnWindow(window) && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE))
        ShowWindowAsync(window, SW_MINIMIZE);
}

/* Posted, as its close button would: a program that asks "save changes?"
   holds up only itself. */
void CloseOtherWindow(HWND window)
{
    if (window && !IsZarnWindow(window))
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

int RunHotkeyAction(HWND window, int id)
{
    if (IsZarnWindow(window))
        return 1;
    switch (id) {
    case HOTKEY_MINIMIZE:
        /* As from a system accelerator; the answer comes back later. */
        if (HasSystemMenu(window))
            SendMessageCallbackA(window, WM_SYSCOMMAND, SC_MINIMIZE, (LPARAM)-1, MinimizeAnswered, 0);
        break;
    case HOTKEY_TRAYIN:
        if (TrayFindId(window))
            RestoreWindow(window, 1);
        else
            TrayInWindow(window);
        break;
    case HOTKEY_TOPMOST:
        ToggleTopMost(window);
        break;
    case HOTKEY_WINSELECT: {
        POINT pt;
        GetCursorPos(&pt);
        ShowPopupMenu(GetMainWindow(), BuildPickerMenu(), pt.x, pt.y);
        break;
    }
    }
    return 1;
}
