/*
 * The tray menus. The tray menu is built afresh from the registry each time;
 * the per-window menu is popup 1 of the resource itself, carrying the id of
 * its window in the data of its first item.
 *
 * Process names come from one Toolhelp snapshot per list, not one per
 * window: with a few hundred windows a snapshot per item is what makes a
 * menu slow to appear.
 */
#include <windows.h>
#include <tlhelp32.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Registry.h"
#include "Menus.h"
#include "Picker.h"
#include "Actions.h"
#include "Text.h"

// Builds and shows the tray's popup menus and the sorted window lists behind them. BuildTrayMenu
// copies popup 0 of the loaded resource into a fresh popup, expanding its IDM_WINDOW_BASE
// placeholder into one owner-drawn item per trayed window; that popup is kept in LastBuiltPopup
// until the next build or DestroyTrayMenus. Window lists are taken under the registry lock, named
// from one process snapshot through Toolhelp entry points looked up at run time, then sorted by
// process name and title. ShowPopupMenu counts open menus in g_tracking, and the builders and
// ShowWindowPopup do nothing while one is open. LoadTrayMenus must run before any builder, since
// they read TrayPopup and WindowPopup.
HMENU TrayPopup;
HMENU WindowPopup;
HMENU LastBuiltPopup;

// The whole resource menu; TrayPopup and WindowPopup are its submenus and are destroyed with it.
static HMENU g_menu;
static int g_tracking;   /* depth of TrackPopupMenu calls under way */

// Signatures of CreateToolhelp32Snapshot and Process32First/Process32Next, resolved by
// ToolhelpUsable with GetProcAddress.
typedef HANDLE (WINAPI *SnapshotProc)(DWORD, DWORD);
typedef BOOL (WINAPI *WalkProc)(HANDLE, PROCESSENTRY32 *);

// A non-null g_kernel marks the lookup as done, even when some entry points came back null; the
// version check still runs on every call.
static HMODULE g_kernel;
static SnapshotProc g_createSnapshot;
static WalkProc g_processFirst;
static WalkProc g_processNext;

void LoadTrayMenus(HINSTANCE instance)
{
    g_menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDR_TRAYMENU));
    TrayPopup = GetSubMenu(g_menu, 0);
    WindowPopup = GetSubMenu(g_menu, 1);
}

void DestroyTrayMenus(void)
{
    // DestroyMenu on the top menu also destroys its submenus, which is why the two popup handles
    // are only cleared.
    if (g_menu)
        DestroyMenu(g_menu);
    g_menu = NULL;
    TrayPopup = NULL;
    WindowPopup = NULL;
    /* The last built popup goes too, so no stale handle outlives the menus. */
    if (LastBuiltPopup)
        DestroyMenu(LastBuiltPopup);
    LastBuiltPopup = NULL;
}

int IsTrackingPopupMenu(void) { return g_tracking > 0; }

/* Toolhelp exists only on Windows 95 and later and on NT 5 and later. */
static int ToolhelpUsable(void)
{
    OSVERSIONINFOA version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&version);
#pragma GCC diagnostic pop
    // Example: Windows 95 (platform WINDOWS, major 4) goes on to the lookup; NT 4.0 (platform NT,
    // major 4) returns 0.
    if (version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (version.dwMajorVersion < 4)
            return 0;
    } else if (version.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (version.dwMajorVersion < 5)
            return 0;
    } else {
        return 0;
    }
    if (!g_kernel) {
        g_kernel = GetModuleHandleA("Kernel32.dll");
        if (!g_kernel)
            return 0;
        g_createSnapshot = (SnapshotProc)(void *)GetProcAddress(g_kernel, "CreateToolhelp32Snapshot");
        g_processFirst = (WalkProc)(void *)GetProcAddress(g_kernel, "Process32First");
        g_processNext = (WalkProc)(void *)GetProcAddress(g_kernel, "Process32Next");
    }
    return g_createSnapshot && g_processFirst && g_processNext;
}

/* Walks one process snapshot; visit returns 0 to stop early. */
static void WalkProcesses(int (*visit)(const PROCESSENTRY32 *, void *), void *context)
{
    // Precondition: ToolhelpUsable returned nonzero, so the three pointers are set.
    HANDLE snapshot = g_createSnapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry;
    ZeroMemory(&entry, sizeof entry);
    entry.dwSize = sizeof entry;
    BOOL more = g_processFirst(snapshot, &entry);
    // The walk ends when visit returns 0 or when Process32Next fails after the last entry.
    while (more && visit(&entry, context)) {
        entry.dwSize = sizeof entry;
        more = g_processNext(snapshot, &entry);
    }
    CloseHandle(snapshot);
}

// pid is the process sought; out must hold LIST_NAME_SIZE bytes; found is set on a match.
typedef struct NameQuery {
    DWORD pid;
    char *out;
    int found;
} NameQuery;

static int MatchOne(const PROCESSENTRY32 *entry, void *context)
{
    NameQuery *q = (NameQuery *)context;
    if (entry->th32ProcessID != q->pid)
        return 1;
    lstrcpynA(q->out, entry->szExeFile, LIST_NAME_SIZE);
    q->found = 1;
    return 0;
}

int GetProcessExeName(HWND window, char *out)
{
    NameQuery q = {0, out, 0};
    GetWindowThreadProcessId(window, &q.pid);
    /* A window that is gone has no process (and pid 0 is not a program). */
    if (!q.pid || !ToolhelpUsable())
        return 0;
    WalkProcesses(MatchOne, &q);
    return q.found;
}

// unnamed counts the entries of pids still waiting for a name; the walk stops once it reaches 0.
typedef struct NameList {
    WindowListItem *items;
    DWORD *pids;      /* 0 once named, or for a window that is gone */
    int count;
    int unnamed;
} NameList;

static int MatchAll(const PROCESSENTRY32 *entry, void *context)
{
    NameList *list = (NameList *)context;
    // Several windows of one process share a pid, so one entry can name many items: three windows
    // of pid 40 all get the name and unnamed drops by 3.
    for (int i = 0; i < list->count; i++) {
        // Zero entries are skipped, so a process whose ID is 0 never matches a window that is gone
        // or already named.
        if (list->pids[i] != entry->th32ProcessID || !list->pids[i])
            continue;
        lstrcpynA(list->items[i].processName, entry->szExeFile, LIST_NAME_SIZE);
        list->pids[i] = 0;
        list->unnamed--;
    }
    return list->unnamed > 0;
}

void FillProcessNames(WindowListItem *items, int count)
{
    // Names are cleared first, so a window whose process is not found, or any failure, leaves an
    // empty name, which sorts before every other.
    for (int i = 0; i < count; i++)
        items[i].processName[0] = 0;
    if (count <= 0 || !ToolhelpUsable())
        return;
    NameList list = {items, (DWORD *)HeapAlloc(GetProcessHeap(), 0, count * sizeof(DWORD)), count, 0};
    if (!list.pids)
        return;
    for (int i = 0; i < count; i++) {
        list.pids[i] = 0;
        GetWindowThreadProcessId(items[i].window, &list.pids[i]);
        if (list.pids[i])
            list.unnamed++;
    }
    if (list.unnamed)
        WalkProcesses(MatchAll, &list);
    HeapFree(GetProcessHeap(), 0, list.pids);
}

// ASCII letters only; bytes above 127 compare as they are.
static int FoldByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

int CompareWindowListItems(const WindowListItem *a, const WindowListItem *b)
{
    /* Byte by byte on purpose: the same folding whatever the code page. */
    const unsigned char *p = (const unsigned char *)a->processName;
    const unsigned char *q = (const unsigned char *)b->processName;
    // Example: "Notepad.exe" and "notepad.EXE" compare equal here and the titles decide.
    for (;; p++, q++) {
        int d = FoldByte(*p) - FoldByte(*q);
        if (d)
            return d;
        // Both bytes are equal at this point, so testing *p alone finds their common end.
        if (!*p)
            break;
    }
    int t = wcscmp(a->title, b->title);
    return t < 0 ? -1 : t > 0;
}

static int CompareForSort(const void *a, const void *b)
{
    return CompareWindowListItems((const WindowListItem *)a, (const WindowListItem *)b);
}

void SortWindowList(WindowListItem *items, int count)
{
    // qsort is not stable: items equal in name and title may come out in any order.
    if (count > 1)
        qsort(items, (size_t)count, sizeof *items, CompareForSort);
}

// Precondition: items has room for every record of the list from filled on; the count comes from
// the same lock. Returns the new fill, Zarn's own window left out.
int AppendWindowListItems(WindowListItem *items, int filled, const TrayEntry *head)
{
    for (const TrayEntry *e = head; e; e = e->next) {
        if (IsZarnWindow(e->window))
            continue;
        WindowListItem *item = &items[filled++];
        item->id = e->id;
        item->window = e->window;
        ReadWindowTitle(e->window, item->title, LIST_TITLE_SIZE);
        item->processName[0] = 0;
    }
    return filled;
}

void FreeWindowList(WindowListItem *items)
{
    if (items)
        HeapFree(GetProcessHeap(), 0, items);
}

int SnapshotTrayedWindows(WindowListItem **out)
{
    *out = NULL;
    // The lock is held across allocation, titles and the process walk, so the count sizes the
    // records actually appended.
    TrayLock();
    int count = TrayListCount();
    if (count <= 0) {
        TrayUnlock();
        return 0;
    }
    WindowListItem *items = (WindowListItem *)HeapAlloc(GetProcessHeap(), 0,
                                                        count * sizeof *items);
    // On a failed allocation filled is 0, FillProcessNames does nothing and FinishWindowList frees
    // the null list.
    int filled = items ? AppendWindowListItems(items, 0, TrayListHead()) : 0;
    FillProcessNames(items, filled);
    TrayUnlock();
    return FinishWindowList(items, filled, out);
}

void InsertWindowMenuItem(HMENU menu, UINT position, const WindowListItem *item, UINT command)
{
    MENUITEMINFOW mii;
    ZeroMemory(&mii, sizeof mii);
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_ID | MIIM_TYPE | MIIM_DATA;
    mii.fType = MFT_OWNERDRAW;
    mii.dwTypeData = (LPWSTR)item->title;
    mii.cch = (UINT)lstrlenW(item->title);
    // Through LONG_PTR so negative picker ids sign-extend and come back intact from the int cast.
    mii.dwItemData = (ULONG_PTR)(LONG_PTR)item->id;
    mii.wID = command;
    InsertMenuItemW(menu, position, TRUE, &mii);
}

// Takes ownership of items: frees them when filled is 0, leaving *out untouched, else sorts them
// and hands them to the caller to free with FreeWindowList.
int FinishWindowList(WindowListItem *items, int filled, WindowListItem **out)
{
    if (!filled) {
        FreeWindowList(items);
        return 0;
    }
    SortWindowList(items, filled);
    *out = items;
    return filled;
}

/* Builders replace the previous popup; never the one that is open now. */
static int MayBuildPopup(void) { return !IsTrackingPopupMenu(); }

HMENU BuildTrayMenu(void)
{
    if (!MayBuildPopup())
        return NULL;
    WindowListItem *items;
    int count = SnapshotTrayedWindows(&items);
    // With no trayed windows the resource popup itself is returned, not a copy, and LastBuiltPopup
    // is left alone.
    if (!count)
        return TrayPopup;

    HMENU popup = CreatePopupMenu();
    int position = 0;
    int total = GetMenuItemCount(TrayPopup);
    for (int i = 0; i < total; i++) {
        /* Wide, so the resource's own texts survive any code page. */
        WCHAR text[256];
        MENUITEMINFOW mii;
        ZeroMemory(&mii, sizeof mii);
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_ID | MIIM_TYPE;
        mii.dwTypeData = text;
        // 255 keeps room for the terminator in the 256-character buffer.
        mii.cch = 255;
        text[0] = 0;
        if (!GetMenuItemInfoW(TrayPopup, (UINT)i, TRUE, &mii))
            continue;
        // Example: the placeholder at position 2 and windows with ids 1, 4, 7 give commands
        // IDM_WINDOW_BASE+1, +4, +7 at positions 2 to 4; later items shift down.
        if (mii.fType == MFT_STRING && mii.wID == IDM_WINDOW_BASE) {
            for (int k = 0; k < count; k++)
                InsertWindowMenuItem(popup, (UINT)position++, &items[k],
                                     (UINT)(IDM_WINDOW_BASE + items[k].id));
        } else {
            mii.dwTypeData = text;
            // Separators and strings are copied with their own id and type, the text given again
            // at its read length.
            mii.cch = (UINT)lstrlenW(text);
            InsertMenuItemW(popup, (UINT)position++, TRUE, &mii);
        }
    }
    FreeWindowList(items);
    // The old popup is destroyed only after the new one is complete; builders do not run while a
    // menu is tracked, so it is never the open one.
    if (LastBuiltPopup)
        DestroyMenu(LastBuiltPopup);
    LastBuiltPopup = popup;
    return popup;
}

// The window id lives in the item data of item 0, found by position.
int SetMenuWindowId(HMENU menu, int id)
{
    MENUITEMINFOA mii;
    ZeroMemory(&mii, sizeof mii);
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_DATA;
    mii.dwItemData = (ULONG_PTR)(LONG_PTR)id;
    return SetMenuItemInfoA(menu, 0, TRUE, &mii) != 0;
}

int GetMenuWindowId(HMENU menu)
{
    MENUITEMINFOA mii;
    ZeroMemory(&mii, sizeof mii);
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_DATA;
    if (!GetMenuItemInfoA(menu, 0, TRUE, &mii))
        return 0;
    // 0 when item 0 cannot be read; tray ids are above 0 and picker ids below, so 0 stands for
    // none.
    return (int)mii.dwItemData;
}

int SetMenuItemStateById(HMENU menu, UINT command, int enabled, int isDefault)
{
    MENUITEMINFOA mii;
    ZeroMemory(&mii, sizeof mii);
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    // The whole state is replaced, so any check mark on the item is cleared; enabled 0 with
    // isDefault 1 gives MFS_DISABLED | MFS_DEFAULT.
    mii.fState = (enabled ? 0 : MFS_DISABLED) | (isDefault ? MFS_DEFAULT : 0);
    return SetMenuItemInfoA(menu, command, FALSE, &mii) != 0;
}

void ShowWindowPopup(HWND owner, int id)
{
    /* The open menu keeps the window it was opened for. */
    if (IsTrackingPopupMenu())
        return;
    POINT pt;
    GetCursorPos(&pt);
    SetMenuWindowId(WindowPopup, id);

    // If TrayFindWindow gives null, the style reads as 0 and the window is treated as hidden:
    // Restore enabled and default.
    LONG style = GetWindowLongA(TrayFindWindow(id), GWL_STYLE);
    if (style & WS_VISIBLE) {
        SetMenuItemStateById(WindowPopup, IDM_MINIMIZE, 1, 0);
        SetMenuItemStateById(WindowPopup, IDM_RESTORE, 0, 1);
    } else {
        SetMenuItemStateById(WindowPopup, IDM_RESTORE, 1, 1);
        SetMenuItemStateById(WindowPopup, IDM_MINIMIZE, 0, 0);
    }

    LONG exStyle = GetWindowLongA(TrayFindWindow(id), GWL_EXSTYLE);
    MENUITEMINFOA mii;
    ZeroMemory(&mii, sizeof mii);
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    // The state is read first so only the checked bit changes.
    if (GetMenuItemInfoA(WindowPopup, IDM_TOPMOST, FALSE, &mii)) {
        if (exStyle & WS_EX_TOPMOST)
            mii.fState |= MFS_CHECKED;
        else
            mii.fState &= ~MFS_CHECKED;
        SetMenuItemInfoA(WindowPopup, IDM_TOPMOST, FALSE, &mii);
    } else {
        EnableMenuItem(WindowPopup, IDM_TOPMOST, MF_BYCOMMAND | MF_ENABLED);
    }
    ShowPopupMenu(owner, WindowPopup, pt.x, pt.y);
}

void ShowPopupMenu(HWND owner, HMENU menu, int x, int y)
{
    if (!menu || IsTrackingPopupMenu())
        return;
    if (!owner)
        owner = GetMainWindow();
    if (!owner)
        return;
    // Making the owner foreground before tracking and posting WM_NULL after is the well-known
    // requirement for a notification-area menu to close when the user clicks elsewhere.
    NoteForegroundBeforeMenu();
    SetForegroundWindow(owner);
    // TrackPopupMenu runs a modal loop; messages handled meanwhile see the menu as open, and
    // BeginMenuSizing/EndMenuSizing let item size and icons be worked out once per tracked menu.
    g_tracking++;
    BeginMenuSizing();
    // Without TPM_RETURNCMD the chosen command reaches the owner as WM_COMMAND.
    TrackPopupMenu(menu, 0, x, y, 0, owner, NULL);
    EndMenuSizing();
    g_tracking--;
    PostMessageA(owner, WM_NULL, 0, 0);
    GiveBackForeground();
}
