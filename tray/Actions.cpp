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

#define ANSWER_TIMEOUT 500   /* ms another program has to answer a question */

int IsZarnWindow(HWND window)
{
    return window && window == GetMainWindow();
}

/* Restores handed to another program's thread and not yet carried out. The
   hook reports a minimized window's WM_ACTIVATE, and a restore passes through
   the minimized state: such reports are stale until the window has answered. */
#define RESTORING_MAX 16
static HWND g_restoring[RESTORING_MAX];
static int g_restoringNext;

static int IsRestoring(HWND window)
{
    for (int i = 0; i < RESTORING_MAX; i++)
        if (g_restoring[i] == window)
            return 1;
    return 0;
}

static void ForgetRestoring(HWND window)
{
    for (int i = 0; i < RESTORING_MAX; i++)
        if (g_restoring[i] == window)
            g_restoring[i] = NULL;
}

/* The window has carried the restore out. Its reports still queued were made
   on the way, unless it is minimized again by now; reports about other
   windows are handled now, as the window procedure would. */
static VOID CALLBACK RestoreCarriedOut(HWND window, UINT msg, ULONG_PTR data, LRESULT result)
{
    (void)msg, (void)data, (void)result;
    ForgetRestoring(window);
    HWND zarn = GetMainWindow();
    MSG report;
    if (!zarn || IsIconic(window))
        return;
    while (PeekMessageA(&report, zarn, MSG_WINDOW_MINIMIZED, MSG_WINDOW_MINIMIZED,
                        PM_REMOVE | PM_QS_POSTMESSAGE))
        if ((HWND)report.wParam != window)
            HideTrayedWindow((HWND)report.wParam);
}

/* Show requests are queued to the window's own thread: a program that does
   not answer holds up only itself, never Zarn. */
void RestoreWindow(HWND window, int removeFromTray)
{
    if (!window || IsZarnWindow(window))
        return;
    if (removeFromTray)
        TrayRemoveWindow(window);
    else if (!IsRestoring(window)) {
        g_restoring[g_restoringNext] = window;
        g_restoringNext = (g_restoringNext + 1) % RESTORING_MAX;
    }
    if (IsWindowVisible(window)) {
        if (IsIconic(window))
            ShowWindowAsync(window, SW_RESTORE);
        SetForegroundWindow(window);
    } else {
        /* Through the minimized state so that SW_RESTORE activates it. */
        ShowWindowAsync(window, SW_SHOWMINIMIZED);
        ShowWindowAsync(window, SW_RESTORE);
    }
    /* Answered after the requests above (at once for a window of this thread). */
    if (!SendMessageCallbackA(window, WM_NULL, 0, 0, RestoreCarriedOut, 0))
        ForgetRestoring(window);
}

void TrayRestoreByIdAny(int id, int removeFromTray)
{
    HWND window = TrayFindWindowAny(id);
    if (window)
        RestoreWindow(window, removeFromTray);
}

/* A report while the window's restore is under way is stale: not hidden. */
int HideTrayedWindow(HWND window)
{
    if (IsZarnWindow(window) || !TrayFindId(window) || IsRestoring(window))
        return 0;
    ShowWindowAsync(window, SW_HIDE);
    return 1;
}

int HasSystemMenu(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) >> 19) & 1;
}

int TrayAdoptWindow(HWND window)
{
    if (IsZarnWindow(window) || !HasSystemMenu(window))
        return 0;
    HICON icon = GetWindowSmallIcon(window);
    if (!icon)
        return 0;
    WCHAR title[TRAY_TIP_SIZE];
    ReadWindowTitle(window, title, TRAY_TIP_SIZE);
    return TrayAddIcon(NULL, window, icon, title);
}

int TrayInWindow(HWND window)
{
    if (!TrayAdoptWindow(window))
        return 0;
    ForgetRestoring(window);   /* going into the tray now, whatever came before */
    if (!(GetWindowLongA(window, GWL_STYLE) & WS_MINIMIZE)) {
        ShowWindowAsync(window, SW_MINIMIZE);
        if (TrayIsHooked(window))
            return 1;   /* the hook's report hides it */
    }
    /* Already minimized, or no hook will ever report it: never leave it
       minimized beside its icon. */
    HideTrayedWindow(window);
    return 1;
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
