/*
 * Zarn's main window procedure. Windows named by id are looked up again when
 * a command arrives: the procedure is re-entered while menus are open and
 * while it waits inside SendMessage, and other programs' windows may vanish.
 */
#include <windows.h>
#include <shellapi.h>
#include <string.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Registry.h"
#include "WndProc.h"
#include "Actions.h"
#include "Menus.h"
#include "Picker.h"
#include "Launch.h"
#include "Keep.h"
#include "Rules.h"
#include "Hooks.h"

/* WM_COPYDATA may come from anybody: take at most cbData bytes, up to the
   first zero byte, into a block of our own that is always terminated. */
static char *CopyDataText(const COPYDATASTRUCT *cds)
{
    if (!cds)
        return NULL;
    const char *src = (const char *)cds->lpData;
    size_t len = 0;
    if (src)
        while (len < cds->cbData && src[len])
            len++;
    char *text = (char *)HeapAlloc(GetProcessHeap(), 0, len + 1);
    if (!text)
        return NULL;
    if (len)
        memcpy(text, src, len);
    text[len] = 0;
    return text;
}

/* An ANSI hand-over (COPYDATA_LAUNCH, from any sender) is launched as the
   wide text of the ANSI code page. */
static void LaunchAnsiCommand(const char *command)
{
    int size = MultiByteToWideChar(CP_ACP, 0, command, -1, NULL, 0);
    if (size <= 0)
        return;
    WCHAR *wide = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, size * sizeof(WCHAR));
    if (!wide)
        return;
    if (MultiByteToWideChar(CP_ACP, 0, command, -1, wide, size) > 0)
        LaunchAndTray(wide);
    HeapFree(GetProcessHeap(), 0, wide);
}

/* As CopyDataText, in wide text: at most cbData bytes of whole units. */
static WCHAR *CopyDataWide(const COPYDATASTRUCT *cds)
{
    const WCHAR *src = (const WCHAR *)cds->lpData;
    size_t len = 0;
    if (src)
        while (len < cds->cbData / sizeof(WCHAR) && src[len])
            len++;
    WCHAR *text = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, (len + 1) * sizeof(WCHAR));
    if (!text)
        return NULL;
    if (len)
        memcpy(text, src, len * sizeof(WCHAR));
    text[len] = 0;
    return text;
}

/* Handled here, and answered so that the sender knows it was understood. */
static LRESULT OnWideCommand(const COPYDATASTRUCT *cds)
{
    WCHAR *command = CopyDataWide(cds);
    if (!command)
        return 0;
    LaunchAndTray(command);
    HeapFree(GetProcessHeap(), 0, command);
    return COPYDATA_HANDLED;
}

static void OnCopyData(HWND sender, const COPYDATASTRUCT *cds)
{
    if (!cds || (cds->dwData != COPYDATA_LAUNCH && cds->dwData != COPYDATA_TITLE))
        return;
    char *text = CopyDataText(cds);
    if (!text)
        return;
    if (cds->dwData == COPYDATA_LAUNCH)
        LaunchAnsiCommand(text);
    else if (!IsZarnWindow(sender))
        TrayReportTitle(sender, text);
    HeapFree(GetProcessHeap(), 0, text);
}

static void CloseZarn(HWND window)
{
    TrayRemoveWindow(window);
    DestroyWindow(window);
}

/* WM_COMMAND, and WM_SYSCOMMAND other than SC_CLOSE (msg tells which). */
static LRESULT OnCommand(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    unsigned command = LOWORD(wParam);
    switch (command) {
    case IDM_CLOSE_ZARN:
        CloseZarn(window);
        return 0;
    case IDM_RESTORE:
        TrayRestoreById(GetMenuWindowId(WindowPopup), 0);
        return 0;
    case IDM_CLOSE_WINDOW:
        CloseOtherWindow(TrayFindWindow(GetMenuWindowId(WindowPopup)));
        return 0;
    case IDM_UNTRAY:
        TrayRestoreById(GetMenuWindowId(WindowPopup), 1);
        return 0;
    case IDM_MINIMIZE: {
        HWND target = TrayFindWindow(GetMenuWindowId(WindowPopup));
        if (target)
            MinimizeWindow(target);
        return 0;
    }
    case IDM_TOPMOST: {
        HWND target = TrayFindWindow(GetMenuWindowId(WindowPopup));
        if (target)
            ToggleTopMost(target);
        return 0;
    }
    }
    if (command > IDM_WINDOW_BASE && command <= IDM_PICKER_BASE)
        TrayRestoreById((int)command - IDM_WINDOW_BASE, 0);
    else if (command > IDM_PICKER_BASE)
        TrayRestoreByIdAny(IDM_PICKER_BASE - (int)command, 0);
    return DefWindowProcA(window, msg, wParam, lParam);
}

/* System commands that would show, move or size Zarn's hidden window. */
static int ChangesOwnWindow(WPARAM command)
{
    switch (command & 0xFFF0) {
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_RESTORE:
    case SC_SIZE:
    case SC_MOVE:
        return 1;
    }
    return 0;
}

LRESULT CALLBACK ZarnWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CREATE:
        /* GetMainWindow is still null here: the window owns its own icon. */
        TrayAddIcon(window, window, GetSmallIcon(), L"" ZARN_WINDOW_NAME);
        break;
    case WM_DESTROY:
        TrayRemoveWindow(window);
        PostQuitMessage(0);
        break;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DRAWITEM:
        if (lParam && ((const DRAWITEMSTRUCT *)lParam)->CtlType == ODT_MENU) {
            DrawWindowMenuItem((const DRAWITEMSTRUCT *)lParam);
            return 1;
        }
        break;
    case WM_MEASUREITEM:
        if (lParam && ((MEASUREITEMSTRUCT *)lParam)->CtlType == ODT_MENU &&
            MeasureWindowMenuItem((MEASUREITEMSTRUCT *)lParam))
            return 1;
        break;
    case WM_COPYDATA:
        if (lParam && ((const COPYDATASTRUCT *)lParam)->dwData == COPYDATA_LAUNCH_WIDE)
            return OnWideCommand((const COPYDATASTRUCT *)lParam);
        OnCopyData((HWND)wParam, (const COPYDATASTRUCT *)lParam);
        break;
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            CloseZarn(window);
            return 0;
        }
        if (ChangesOwnWindow(wParam))
            return 0;
        return OnCommand(window, msg, wParam, lParam);
    case WM_COMMAND:
        return OnCommand(window, msg, wParam, lParam);
    case WM_HOTKEY: {
        HWND target = FindFocusedTopLevelWindow();
        if (target)
            RunHotkeyAction(target, (int)wParam);
        break;
    }
    case MSG_TRAY_MAIN:
        if (lParam == WM_RBUTTONUP) {
            POINT pt;
            GetCursorPos(&pt);
            ShowPopupMenu(window, BuildTrayMenu(), pt.x, pt.y);
        }
        break;
    case MSG_TRAY_WINDOW:
        if (lParam == WM_LBUTTONDBLCLK)
            TrayRestoreById((int)wParam, 0);
        else if (lParam == WM_RBUTTONUP)
            ShowWindowPopup(window, (int)wParam);
        return 0;
    case MSG_ICON_CHANGED:
        /* Zarn's own icon is renewed from its own picture only. */
        TraySetIcon((HWND)wParam, IsZarnWindow((HWND)wParam) ? NULL : (HICON)lParam);
        return 0;
    case MSG_WINDOW_DESTROYED:
        if (!IsZarnWindow((HWND)wParam)) {
            RulesWindowGone((HWND)wParam);
            CheckWindowGone((HWND)wParam);   /* anyone may post it */
        }
        break;
    case MSG_WINDOW_MINIMIZED:
        return HideTrayedWindow((HWND)wParam) || RulesWindowMinimized((HWND)wParam);
    case MSG_WINDOW_KEPT:
        return RulesWindowKept((HWND)wParam);
    case MSG_HELPER_ENDED:
        RehookAfterHelper((DWORD)wParam);   /* anyone may post it */
        return 0;
    case MSG_WINDOW_SHOWN:
        RulesWindowShown((HWND)wParam);
        return 0;
    case MSG_WINDOW_LAUNCHED:
        if (TakeLaunchedWindow((HWND)wParam))   /* anyone may post it */
            TrayInWindow((HWND)wParam);
        return 0;
    case WM_TIMER:
        if (wParam == TIP_RENEW_TIMER) {
            TrayRenewTips();
            return 0;
        }
        break;
    case MSG_IS_MANAGED:
        return 1;
    case MSG_START_COMMAND: {
        /* Only the block Zarn posted itself; anyone may post this number. */
        WCHAR *block = TakeStartCommand(lParam);
        if (block && wParam == START_LAUNCH)
            LaunchAndTray(block);
        if (block)
            LocalFree(block);
        break;
    }
    case MSG_READD_ICONS:
        TrayReAddPosted();
        return 0;
    default:
        if (msg == GetTaskbarCreatedMessage() && msg != 0)
            TrayReAddSoon();
        break;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}
