/*
 * The tray registry and the notification icons. The only module that talks
 * to the shell's notification area (through NotifyShell).
 */
#include <windows.h>
#include <shellapi.h>
#include <string.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Hooks.h"
#include "Registry.h"
#include "Notify.h"
#include "Actions.h"
#include "Keep.h"
#include "Text.h"
#include "Picker.h"

static struct {
    TrayEntry *head;
    int count;
    CRITICAL_SECTION lock;
} g_tray;

/* The image each record's icon was last given, by id: a re-add shows it
   again without asking the window's program, which may be busy. */
static HICON g_shownIcons[TRAY_LAST_ID + 1];

/* A burst of "TaskbarCreated" costs one walk: the broadcasts only ask for
   it, and it runs on a message Zarn posts itself, behind them. One that
   comes while a walk runs (the taskbar may have gone again) asks for one
   more walk after it, however many come. */
static int g_reAddPosted;
static int g_reAddRunning;
static int g_reAddAgain;

void TrayLock(void) { EnterCriticalSection(&g_tray.lock); }
void TrayUnlock(void) { LeaveCriticalSection(&g_tray.lock); }
const TrayEntry *TrayListHead(void) { return g_tray.head; }
int TrayListCount(void) { return g_tray.count; }

static TrayEntry *FindById(TrayEntry *e, int id)
{
    while (e && e->id != id)
        e = e->next;
    return e;
}

static TrayEntry *FindByWindow(TrayEntry *e, HWND window)
{
    while (e && e->window != window)
        e = e->next;
    return e;
}

static void FreeEntries(TrayEntry *e)
{
    while (e) {
        TrayEntry *next = e->next;
        HeapFree(GetProcessHeap(), 0, e);
        e = next;
    }
}

/* A zero-filled first-form request: the size every shell understands, in
   wide text so that a tooltip keeps every character of a title. */
static void InitNotifyData(NOTIFYICONDATAW *nid, HWND owner, int id, UINT flags)
{
    ZeroMemory(nid, sizeof *nid);
    nid->cbSize = NOTIFYICONDATAW_V1_SIZE;
    nid->hWnd = owner;
    nid->uID = (UINT)id;
    nid->uFlags = flags;
}

static UINT CallbackFor(int id)
{
    return id == TRAY_FIRST_ID ? MSG_TRAY_MAIN : MSG_TRAY_WINDOW;
}

static void CopyTip(WCHAR *tip, const WCHAR *text)
{
    CopyWholeChars(tip, TRAY_TIP_SIZE, text ? text : L"");
}

void TrayRegistryInit(void)
{
    g_tray.head = NULL;
    g_tray.count = 0;
    InitializeCriticalSection(&g_tray.lock);
}

void TrayRegistryFree(void)
{
    TrayLock();
    ReleaseAllWatches();
    FreeEntries(g_tray.head);   /* hooks die with the process */
    g_tray.head = NULL;
    g_tray.count = 0;
    ReplacePickerList(NULL, 0);
    TrayUnlock();
    DeleteCriticalSection(&g_tray.lock);
}

static int TrayAllocId(void)
{
    int result = 0;
    TrayLock();
    for (int id = TRAY_FIRST_ID; id <= TRAY_LAST_ID && !result; id++)
        if (!FindById(g_tray.head, id))
            result = id;
    TrayUnlock();
    return result;
}

/* A trayed window's record (not Zarn's own) marks the window and watches
   its program; its hook comes with TrayHookRecord. */
static TrayEntry *TrayInsertEntry(int id, HWND window, int trayed)
{
    TrayEntry *e = (TrayEntry *)HeapAlloc(GetProcessHeap(), 0, sizeof *e);
    if (!e)
        return NULL;
    e->id = id;
    e->window = window;
    e->hook = NULL;
    TrayLock();
    e->next = g_tray.head;
    g_tray.head = e;
    g_tray.count++;
    TrayUnlock();
    if (trayed)
        KeepTrayedWindow(window);
    return e;
}

/* A record under the lowest free id; the id, or 0. */
static int NewRecord(HWND window, int trayed)
{
    int id = TrayAllocId();
    return id && TrayInsertEntry(id, window, trayed) ? id : 0;
}

/* Hooks a record's window; a hook that finds no record, or one hooked
   already, is ended again. */
void TrayHookRecord(HWND window)
{
    HGLOBAL hook = HookWindow(window);
    TrayLock();
    TrayEntry *e = FindByWindow(g_tray.head, window);
    if (e && !e->hook) {
        e->hook = hook;
        hook = NULL;
    }
    TrayUnlock();
    if (hook)
        UnhookWindow(hook);
}

static void TrayRemoveId(int id)
{
    TrayLock();
    TrayEntry **link = &g_tray.head;
    while (*link && (*link)->id != id)
        link = &(*link)->next;
    TrayEntry *e = *link;
    HWND window = NULL;
    if (e) {
        *link = e->next;
        if (e->hook)
            UnhookWindow(e->hook);
        window = e->window;
        HeapFree(GetProcessHeap(), 0, e);
        g_tray.count--;
    }
    TrayUnlock();
    if (window && id != TRAY_FIRST_ID)
        ReleaseTrayedWindow(window);
}

/* The window whose record holds this id now, or NULL. */
static HWND RecordOwner(int id)
{
    TrayLock();
    TrayEntry *e = FindById(g_tray.head, id);
    HWND window = e ? e->window : NULL;
    TrayUnlock();
    return window;
}

/* Adds the icon; one the shell still holds under this id (a forged
   "TaskbarCreated", a delete it refused) is brought up to date instead. */
static BOOL ShowIcon(NOTIFYICONDATAW *nid)
{
    return NotifyShell(NIM_ADD, nid) || NotifyShell(NIM_MODIFY, nid);
}

/* A record, with its mark, for a window whose hook and icon come next (by
   TrayHookRecord and TrayShowRecordIcon), so that the window can go before
   either. A window recorded already keeps its id. */
int TrayAddRecord(HWND window)
{
    int id = TrayFindId(window);
    return id ? id : NewRecord(window, 1);
}

/* The icon of a record: owner NULL for a trayed window's. A refused icon
   leaves the record to the caller. */
int TrayShowRecordIcon(HWND owner, int id, HICON icon, const WCHAR *text)
{
    NOTIFYICONDATAW nid;
    InitNotifyData(&nid, owner ? owner : GetMainWindow(), id, NIF_MESSAGE | NIF_ICON | NIF_TIP);
    nid.uCallbackMessage = CallbackFor(id);
    nid.hIcon = icon;
    CopyTip(nid.szTip, text);
    g_shownIcons[id] = icon;
    return ShowIcon(&nid);
}

/* A window the shell refuses an icon for is not trayed at all: no record,
   hook or mark stays behind to hide it later without an icon. Zarn's own
   record stays, for the re-add once a taskbar announces itself. */
int TrayAddIcon(HWND owner, HWND window, HICON icon, const WCHAR *text)
{
    int id = TrayFindId(window);
    if (id)
        return id;
    if (!(id = NewRecord(window, owner == NULL)))
        return 0;
    if (owner == NULL)
        TrayHookRecord(window);
    if (TrayShowRecordIcon(owner, id, icon, text))
        return id;
    if (owner == NULL && RecordOwner(id) == window)
        TrayRemoveId(id);
    return 0;
}

int TrayFindId(HWND window)
{
    TrayLock();
    TrayEntry *e = FindByWindow(g_tray.head, window);
    int id = e ? e->id : 0;
    TrayUnlock();
    return id;
}

int TrayIsHooked(HWND window)
{
    TrayLock();
    TrayEntry *e = FindByWindow(g_tray.head, window);
    int hooked = e && e->hook;
    TrayUnlock();
    return hooked;
}

/* Looks a window up by id; a window that has gone drops its record. */
static HWND CheckAlive(HWND window)
{
    if (!window)
        return NULL;
    if (IsWindow(window))
        return window;
    TrayRemoveWindow(window);
    return NULL;
}

HWND TrayFindWindow(int id)
{
    TrayLock();
    TrayEntry *e = FindById(g_tray.head, id);
    HWND window = e ? e->window : NULL;
    TrayUnlock();
    return CheckAlive(window);
}

HWND TrayFindWindowAny(int id)
{
    if (id >= 0)
        return TrayFindWindow(id);
    return CheckAlive(PickerFindWindow(id));
}

void TrayRemoveWindow(HWND window)
{
    int id = TrayFindId(window);
    if (!id)
        return;
    TrayRemoveId(id);

    NOTIFYICONDATAW nid;
    InitNotifyData(&nid, GetMainWindow(), id, 0);
    NotifyShell(NIM_DELETE, &nid);

    if (id == TRAY_FIRST_ID)
        TrayRestoreAll();   /* Zarn's own icon is going */
}

/* Drops every trayed window's record, icon and hook; a window trayed since
   its shows were queued (its mark is there again) is given back first. */
static void RemoveAllTrayed(void)
{
    for (;;) {
        TrayLock();
        int next = 0;
        HWND window = NULL;
        for (TrayEntry *e = g_tray.head; e && !next; e = e->next)
            if (e->id != TRAY_FIRST_ID) {
                next = e->id;
                window = e->window;
            }
        TrayUnlock();
        if (!next)
            break;
        if (IsWindow(window) && GetPropA(window, ZARN_MARK))
            GiveBackWindow(window);
        TrayRemoveWindow(window);
        TrayLock();
        int stuck = FindById(g_tray.head, next) != NULL;
        TrayUnlock();
        if (stuck)
            TrayRemoveId(next);   /* never let one stubborn record spin this loop */
    }
}

/* Every trayed window back: first each window's shows are queued and only
   then its mark taken off, so that Zarn ended at any moment leaves every
   window still hidden marked for the next Zarn. The icons and hooks go
   while the windows carry the shows out (each delete waits for the shell,
   each show for its program: the two overlap), then the exit waits what is
   left of its bound for the shows. Nothing here waits on one window at a
   time. */
void TrayRestoreAll(void)
{
    HWND windows[TRAY_LAST_ID];
    int count = 0;
    TrayLock();
    for (TrayEntry *e = g_tray.head; e && count < TRAY_LAST_ID; e = e->next)
        if (e->id != TRAY_FIRST_ID)
            windows[count++] = e->window;
    TrayUnlock();
    StopHiding(1);
    for (int i = 0; i < count; i++) {
        if (IsWindow(windows[i]))
            GiveBackWindow(windows[i]);
        UnmarkWindow(windows[i]);
    }
    DWORD queued = GetTickCount();
    RemoveAllTrayed();
    DWORD spent = GetTickCount() - queued;
    if (count && spent < GIVE_BACK_WAIT)
        WaitForPendingChanges(GIVE_BACK_WAIT - spent);
    RemoveAllTrayed();   /* one trayed meanwhile (a sent message handled in the wait) */
    StopHiding(0);
}

void TrayRestoreById(int id, int removeFromTray)
{
    RestoreWindow(TrayFindWindow(id), removeFromTray);
}

/* Where icon handles do not cross processes (Wine), another program's icon
   reads as nothing here and would leave its notification icon blank. */
static int IsDrawableIcon(HICON icon)
{
    ICONINFO info;
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    DeleteObject(info.hbmMask);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    return 1;
}

void TraySetIcon(HWND window, HICON icon)
{
    int id = TrayFindId(window);
    if (!id)
        return;
    if (!IsDrawableIcon(icon))
        icon = GetWindowSmallIcon(window);
    if (!icon)
        return;
    NOTIFYICONDATAW nid;
    InitNotifyData(&nid, GetMainWindow(), id, NIF_ICON);
    nid.hIcon = icon;
    g_shownIcons[id] = icon;
    NotifyShell(NIM_MODIFY, &nid);
}


/* A title report is sent from inside the window's thread before the window
   has taken its new title, and in the ANSI code page. So the tooltip shows
   the reported text at once, and the title itself is read again in wide
   text for a short while after the report, until the window holds it. */
#define TIP_RENEW_SLOTS 16
#define TIP_RENEW_TICKS 10   /* reads, one per timer tick */

typedef struct TipRenewal {
    HWND window;
    int ticksLeft;
    WCHAR shown[TRAY_TIP_SIZE];
} TipRenewal;

static TipRenewal g_renewals[TIP_RENEW_SLOTS];

static void SendTip(int id, const WCHAR *text)
{
    NOTIFYICONDATAW nid;
    InitNotifyData(&nid, GetMainWindow(), id, NIF_TIP);
    CopyTip(nid.szTip, text);
    NotifyShell(NIM_MODIFY, &nid);
}

void TraySetTip(HWND window, const WCHAR *text)
{
    int id = TrayFindId(window);
    if (id)
        SendTip(id, text);
}

static void RenewTipLater(HWND window, const WCHAR *shown)
{
    TipRenewal *slot = NULL;
    for (int i = 0; i < TIP_RENEW_SLOTS && !slot; i++)
        if (g_renewals[i].window == window)
            slot = &g_renewals[i];
    for (int i = 0; i < TIP_RENEW_SLOTS && !slot; i++)
        if (!g_renewals[i].window)
            slot = &g_renewals[i];
    if (!slot)
        slot = &g_renewals[(UINT_PTR)window % TIP_RENEW_SLOTS];   /* full: one waits less */
    slot->window = window;
    slot->ticksLeft = TIP_RENEW_TICKS;
    CopyTip(slot->shown, shown);
    if (GetMainWindow())
        SetTimer(GetMainWindow(), TIP_RENEW_TIMER, TIP_RENEW_INTERVAL, NULL);
}

void TrayRenewTips(void)
{
    int pending = 0;
    for (int i = 0; i < TIP_RENEW_SLOTS; i++) {
        TipRenewal *slot = &g_renewals[i];
        if (!slot->window)
            continue;
        int id = TrayFindId(slot->window);
        WCHAR title[TRAY_TIP_SIZE];
        ReadWindowTitle(slot->window, title, TRAY_TIP_SIZE);
        if (id && title[0] && lstrcmpW(title, slot->shown) != 0) {
            SendTip(id, title);
            CopyTip(slot->shown, title);
        }
        if (!id || --slot->ticksLeft <= 0)
            slot->window = NULL;
        else
            pending = 1;
    }
    if (!pending && GetMainWindow())
        KillTimer(GetMainWindow(), TIP_RENEW_TIMER);
}

void TrayReportTitle(HWND window, const char *text)
{
    if (!TrayFindId(window))
        return;
    WCHAR tip[TRAY_TIP_SIZE];
    AnsiToWide(text, tip, TRAY_TIP_SIZE);
    TraySetTip(window, tip);
    RenewTipLater(window, tip);
}

static HICON GetProgramFileIcon(HWND window);

/* The image a re-add shows: the one the icon had, while it still exists,
   else the program file's; the window itself is never asked. */
static HICON ReAddImage(int id, HWND window)
{
    HICON icon = g_shownIcons[id];
    if (id == TRAY_FIRST_ID || IsDrawableIcon(icon))
        return icon;
    icon = GetProgramFileIcon(window);
    g_shownIcons[id] = icon;
    return icon;
}

/* Each record once, with the image its icon had and the window's title,
   read without asking the window's program. The shell's call dispatches
   messages sent to Zarn meanwhile, and their handlers may remove records,
   even all of them when Zarn closes. So no record is held across it: each
   is taken by id and window under the lock and looked up again afterwards.
   A record counts as done by its id and window, so one trayed anew under a
   freed id is re-added too. */
void TrayReAddAll(void)
{
    HWND done[TRAY_LAST_ID + 1];
    ZeroMemory(done, sizeof done);
    for (int round = 0; round < 4 * TRAY_LAST_ID; round++) {
        int id = 0;
        HWND window = NULL;
        TrayLock();
        for (TrayEntry *e = g_tray.head; e && !id; e = e->next)
            if (done[e->id] != e->window) {
                id = e->id;
                window = e->window;
            }
        TrayUnlock();
        if (!id)
            break;
        done[id] = window;
        NOTIFYICONDATAW nid;
        InitNotifyData(&nid, GetMainWindow(), id, NIF_MESSAGE | NIF_ICON | NIF_TIP);
        nid.uCallbackMessage = CallbackFor(id);
        nid.hIcon = ReAddImage(id, window);
        ReadWindowTitle(window, nid.szTip, TRAY_TIP_SIZE);
        BOOL shown = ShowIcon(&nid);
        /* Removed while the shell was asked: leave no icon behind. */
        if (shown && !RecordOwner(id)) {
            InitNotifyData(&nid, GetMainWindow(), id, 0);
            NotifyShell(NIM_DELETE, &nid);
        }
    }
}

void TrayReAddSoon(void)
{
    if (g_reAddPosted)
        return;
    if (g_reAddRunning) {
        g_reAddAgain = 1;
        return;
    }
    g_reAddPosted = PostMessageA(GetMainWindow(), MSG_READD_ICONS, 0, 0) != 0;
}

void TrayReAddPosted(void)
{
    if (!g_reAddPosted)
        return;   /* not ours: anyone may post the number */
    g_reAddPosted = 0;
    g_reAddRunning = 1;
    TrayReAddAll();
    g_reAddRunning = 0;
    if (g_reAddAgain) {
        g_reAddAgain = 0;
        TrayReAddSoon();
    }
}

/* Program-file icons, loaded once per file and kept until Zarn ends. */
typedef struct FileIcon {
    struct FileIcon *next;
    HICON icon;
    WCHAR path[MAX_PATH];
} FileIcon;

static FileIcon *g_fileIcons;

static HICON GetProgramFileIcon(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return NULL;
    /* Wide: a program in a folder outside the code page is found too. */
    WCHAR path[MAX_PATH];
    DWORD size = MAX_PATH;
    BOOL ok = QueryFullProcessImageNameW(process, 0, path, &size);
    CloseHandle(process);
    if (!ok)
        return NULL;

    for (FileIcon *f = g_fileIcons; f; f = f->next)
        if (lstrcmpiW(f->path, path) == 0)
            return f->icon;

    FileIcon *f = (FileIcon *)HeapAlloc(GetProcessHeap(), 0, sizeof *f);
    if (!f)
        return NULL;
    f->icon = NULL;
    lstrcpynW(f->path, path, MAX_PATH);
    ExtractIconExW(path, 0, NULL, &f->icon, 1);
    f->next = g_fileIcons;
    g_fileIcons = f;
    return f->icon;
}

static HICON AskIcon(HWND window, WPARAM which)
{
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(window, WM_GETICON, which, 0, SMTO_ABORTIFHUNG,
                             ANSWER_TIMEOUT, &answer))
        return NULL;
    return (HICON)answer;
}

HICON GetWindowSmallIcon(HWND window)
{
    HICON icon = AskIcon(window, ICON_SMALL);
    if (!icon)
        icon = (HICON)GetClassLongPtrA(window, GCLP_HICONSM);
    if (!icon)
        icon = AskIcon(window, ICON_BIG);
    if (!icon)
        icon = (HICON)GetClassLongPtrA(window, GCLP_HICON);
    if (!icon)
        icon = GetProgramFileIcon(window);
    return icon;
}
