/*
 * ZarnDLL: runs inside every trayed program. CallWndHookProc watches the
 * messages sent to the hooked thread's windows and reports icon, title,
 * destruction, minimization (and whether Shift was held) and a top-level
 * window becoming visible by window messages. Each hook's target (the
 * window StartHook was given) crosses processes in the ".shared" section,
 * kept per hook, so that one caller of StartHook never redirects another's.
 */
#define ZARNDLL_BUILD
#include "ZarnDLL.h"
#include "../ZarnMsg.h"

/* One hook's entry. Entries are written by their StartHook and EndHook
   callers and read by hook procedures in other processes, so every write
   makes seq odd for its duration: a reader that sees seq change or odd
   reads nothing. thread 0 marks a free entry. */
typedef struct HookEntry {
    LONG volatile seq;
    DWORD volatile thread;      /* the hooked thread */
    LONG volatile target;       /* the window reports go to (32 bits in both builds) */
    DWORD volatile targetPid;   /* its process: a reused handle gets nothing */
    LONG volatile hook;         /* the hook's handle, once installed */
    DWORD volatile owner;       /* the process that called StartHook */
    DWORD volatile ownerBornLow, ownerBornHigh;   /* its creation time */
} HookEntry;

#define HOOK_ENTRIES      512
#define HOOKS_PER_CALLER  256   /* more than one Zarn ever holds: one caller cannot take them all */

__attribute__((section(".shared"), shared)) HookEntry g_entries[HOOK_ENTRIES];

static HINSTANCE g_instance;
static DWORD g_threadSeen = TLS_OUT_OF_INDEXES;   /* set on a thread once its hook has run there */
static DWORD g_inChain = TLS_OUT_OF_INDEXES;      /* the message this thread's hooks are reporting */

#if defined(_M_IX86) || defined(__i386__)
static_assert(sizeof(HookBlock) == 8, "HookBlock is two 32-bit fields");
#endif

/* Bytes of a title the tooltip shows, cut before a character that would
   not fit whole; the rest of a title, however long, is never looked at. */
static int TitleBytes(const char *text)
{
    int n = 0;
    while (text[n]) {
        int size = IsDBCSLeadByte((BYTE)text[n]) && text[n + 1] ? 2 : 1;
        if (n + size > TITLE_REPORT_MAX)
            break;
        n += size;
    }
    return n;
}

/* The new title, as much of it as Zarn shows. Sent, because the text must
   live until Zarn has read it, but never waiting long on a busy Zarn: this
   is the trayed program's own thread. */
static void ReportTitle(HWND target, HWND window, const char *title, int n)
{
    COPYDATASTRUCT cds;
    cds.dwData = COPYDATA_TITLE;
    cds.cbData = (DWORD)n + 1;
    cds.lpData = (void *)title;
    DWORD_PTR result;
    SendMessageTimeoutA(target, WM_COPYDATA, (WPARAM)window, (LPARAM)&cds, SMTO_ABORTIFHUNG,
                        TITLE_REPORT_TIMEOUT, &result);
}

/* Copies a live entry as one consistent whole; 0 for a free one or one
   being written. */
static int ReadEntry(const HookEntry *e, HookEntry *copy)
{
    LONG seq = e->seq;
    if (seq & 1)
        return 0;
    MemoryBarrier();
    copy->thread = e->thread;
    copy->target = e->target;
    copy->targetPid = e->targetPid;
    copy->hook = e->hook;
    copy->owner = e->owner;
    copy->ownerBornLow = e->ownerBornLow;
    copy->ownerBornHigh = e->ownerBornHigh;
    MemoryBarrier();
    return e->seq == seq && copy->thread;
}

/* The target of the next live entry for this thread from *i on; null when
   there is none. A window gone, or whose handle now names a window of
   another process, is skipped. */
static HWND NextTarget(DWORD thread, int *i)
{
    for (; *i < HOOK_ENTRIES; (*i)++) {
        HookEntry copy;
        if (g_entries[*i].thread != thread || !ReadEntry(&g_entries[*i], &copy) || copy.thread != thread)
            continue;
        HWND target = (HWND)LongToHandle(copy.target);
        DWORD pid = 0;
        if (GetWindowThreadProcessId(target, &pid) && pid == copy.targetPid) {
            (*i)++;
            return target;
        }
    }
    return 0;
}

/* Shift held at a minimize keeps the window on the taskbar this once: the
   window carries a mark until it is restored, and every minimize report
   about it meanwhile says so. The key as it is now: this thread's own view
   of it may be stale, the key having gone up while another window had the
   focus. */
#define KEPT_MARK "ZarnKeptOnTaskbar"

static UINT MinimizeReport(HWND window, int minimizing)
{
    if (minimizing && GetAsyncKeyState(VK_SHIFT) < 0)
        SetPropA(window, KEPT_MARK, (HANDLE)1);
    return GetPropA(window, KEPT_MARK) ? MSG_WINDOW_KEPT : MSG_WINDOW_MINIMIZED;
}


/* What one hooked message tells Zarn: up to two posted reports, or a title
   to send. Side effects (the Shift mark) happen here, once per message. */
typedef struct Reports {
    int count;
    UINT msg[2];
    HWND window[2];
    LPARAM lParam[2];
    int titleBytes;   /* 0: no title */
    char title[TITLE_REPORT_MAX + 1];
} Reports;

static void Add(Reports *r, UINT msg, HWND window, LPARAM lParam)
{
    r->msg[r->count] = msg;
    r->window[r->count] = window;
    r->lParam[r->count] = lParam;
    r->count++;
}

static void ReadReports(const CWPSTRUCT *cwp, Reports *r)
{
    r->count = 0;
    r->titleBytes = 0;
    /* A thread may show a window after its hook was set and before the
       hook first runs there (Wine starts calling it only at the thread's
       next look at its queue): its first call says a window of the thread
       may have become visible unseen. */
    if (g_threadSeen != TLS_OUT_OF_INDEXES && !TlsGetValue(g_threadSeen)) {
        TlsSetValue(g_threadSeen, (LPVOID)1);
        Add(r, MSG_WINDOW_SHOWN, cwp->hwnd, 0);
    }
    switch (cwp->message) {
    case WM_SETICON:
        if (cwp->wParam == ICON_SMALL)
            Add(r, MSG_ICON_CHANGED, cwp->hwnd, cwp->lParam);
        break;
    case WM_SETTEXT: {
        const char *text = (const char *)cwp->lParam;
        if (!GetParent(cwp->hwnd) && text && text[0]) {
            r->titleBytes = TitleBytes(text);
            lstrcpynA(r->title, text, r->titleBytes + 1);
        }
        break;
    }
    case WM_DESTROY:
        RemovePropA(cwp->hwnd, KEPT_MARK);
        Add(r, MSG_WINDOW_DESTROYED, cwp->hwnd, 0);
        break;
    case WM_NCDESTROY:   /* the last message: Zarn looks again once it is gone */
        Add(r, MSG_WINDOW_DESTROYED, cwp->hwnd, 0);
        break;
    case WM_SIZE:
        if (cwp->wParam == SIZE_MINIMIZED)
            Add(r, MinimizeReport(cwp->hwnd, 1), cwp->hwnd, 0);
        else if (cwp->wParam == SIZE_RESTORED || cwp->wParam == SIZE_MAXIMIZED)
            RemovePropA(cwp->hwnd, KEPT_MARK);
        break;
    case WM_SYSCOMMAND:
        if (cwp->wParam == SC_MINIMIZE)
            Add(r, MinimizeReport(cwp->hwnd, 1), cwp->hwnd, 0);
        break;
    case WM_ACTIVATE:
        if (HIWORD(cwp->wParam))
            Add(r, MinimizeReport(cwp->hwnd, 0), cwp->hwnd, 0);
        break;
    case WM_WINDOWPOSCHANGED: {
        /* A top-level window that has just become visible. */
        const WINDOWPOS *pos = (const WINDOWPOS *)cwp->lParam;
        if (pos && (pos->flags & SWP_SHOWWINDOW) && !(GetWindowLongA(cwp->hwnd, GWL_STYLE) & WS_CHILD))
            Add(r, MSG_WINDOW_SHOWN, cwp->hwnd, 0);
        break;
    }
    }
}

/* A thread with several hooks of this library runs the hook procedure once
   per hook, each call inside the one before (CallNextHookEx). The outermost
   call reports once per entry of the thread, so that each event reaches
   each hook's target once per hook its caller holds, whatever hooks run (a
   dead caller's may linger); the calls inside it only pass the message on.
   Anything sent to the thread while a report waits is a message of its own. */
typedef struct InChain {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
} InChain;

static int IsInChain(const CWPSTRUCT *cwp)
{
    const InChain *c = (const InChain *)TlsGetValue(g_inChain);
    return c && c->hwnd == cwp->hwnd && c->message == cwp->message && c->wParam == cwp->wParam &&
           c->lParam == cwp->lParam;
}

static LRESULT CALLBACK CallWndHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT *cwp = (const CWPSTRUCT *)lParam;
    DWORD thread = GetCurrentThreadId();
    int first = 0;
    if (code < 0 || g_inChain == TLS_OUT_OF_INDEXES || IsInChain(cwp) || !NextTarget(thread, &first))
        return CallNextHookEx(0, code, wParam, lParam);

    Reports r;
    ReadReports(cwp, &r);
    InChain mark = {cwp->hwnd, cwp->message, cwp->wParam, cwp->lParam};
    LPVOID outer = TlsGetValue(g_inChain);
    TlsSetValue(g_inChain, &mark);
    if (r.count || r.titleBytes) {
        int i = 0;
        HWND target;
        while ((target = NextTarget(thread, &i)) != 0) {
            for (int k = 0; k < r.count; k++)
                PostMessageA(target, r.msg[k], (WPARAM)r.window[k], r.lParam[k]);
            if (r.titleBytes)
                ReportTitle(target, cwp->hwnd, r.title, r.titleBytes);
        }
    }
    /* The hooked process holds no copy of the hook handle; null is enough. */
    LRESULT result = CallNextHookEx(0, code, wParam, lParam);
    TlsSetValue(g_inChain, outer);
    return result;
}

/* A close request to a window of a hooked thread becomes a minimize when
   one of the hooks' targets says it manages the window. */
ZARNDLL_API LRESULT WINAPI GetMsgProc(int code, WPARAM wParam, LPARAM lParam)
{
    MSG *msg = (MSG *)lParam;
    if (code >= 0 && msg->message == WM_SYSCOMMAND && msg->wParam == SC_CLOSE) {
        DWORD thread = GetCurrentThreadId();
        int i = 0;
        HWND target;
        while ((target = NextTarget(thread, &i)) != 0) {
            if (SendMessageA(target, MSG_IS_MANAGED, (WPARAM)msg->hwnd, 0)) {
                msg->wParam = SC_MINIMIZE;
                PostMessageA(target, MSG_WINDOW_MINIMIZED, (WPARAM)msg->hwnd, 0);
                break;
            }
        }
    }
    return CallNextHookEx(0, code, wParam, lParam);
}

/* A process's creation time, which tells it from a later one with its id. */
static void ReadBirth(HANDLE process, DWORD *low, DWORD *high)
{
    FILETIME created, exited, kernel, user;
    created.dwLowDateTime = created.dwHighDateTime = 0;
    GetProcessTimes(process, &created, &exited, &kernel, &user);
    *low = created.dwLowDateTime;
    *high = created.dwHighDateTime;
}

/* Whether the caller behind an entry has ended: its hooks are gone, or
   linger with nobody left to end them. A process this one may not look
   at is taken to live. */
static int OwnerEnded(const HookEntry *e)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, e->owner);
    if (!process)
        return GetLastError() == ERROR_INVALID_PARAMETER;   /* no such process */
    DWORD code = 0, low, high;
    GetExitCodeProcess(process, &code);
    ReadBirth(process, &low, &high);
    CloseHandle(process);
    return code != STILL_ACTIVE || low != e->ownerBornLow || high != e->ownerBornHigh;
}

/* Frees an entry, if it still is the one that was read. */
static void FreeEntry(HookEntry *e, const HookEntry *was)
{
    LONG seq = e->seq;
    if ((seq & 1) || InterlockedCompareExchange(&e->seq, seq + 1, seq) != seq)
        return;
    if (e->thread == was->thread && e->owner == was->owner && e->hook == was->hook)
        e->thread = 0;
    InterlockedExchange(&e->seq, seq + 2);
}

/* Writes a free entry for this caller; 0 when it was taken meanwhile. */
static int ClaimEntry(HookEntry *e, DWORD thread, HWND target, DWORD targetPid)
{
    LONG seq = e->seq;
    if ((seq & 1) || e->thread || InterlockedCompareExchange(&e->seq, seq + 1, seq) != seq)
        return 0;
    int claimed = !e->thread;
    if (claimed) {
        DWORD low, high;
        ReadBirth(GetCurrentProcess(), &low, &high);
        e->target = HandleToLong(target);
        e->targetPid = targetPid;
        e->hook = 0;
        e->owner = GetCurrentProcessId();
        e->ownerBornLow = low;
        e->ownerBornHigh = high;
        e->thread = thread;
    }
    InterlockedExchange(&e->seq, seq + 2);
    return claimed;
}

/* Frees the entries whose caller has ended or whose target is gone, then
   takes a free one for this caller; null when the table is full or this
   caller holds its share already. */
static HookEntry *TakeEntry(DWORD thread, HWND target, DWORD targetPid)
{
    DWORD self = GetCurrentProcessId(), low, high;
    ReadBirth(GetCurrentProcess(), &low, &high);
    DWORD ended = 0, living = 0;   /* the owners last looked at */
    int mine = 0;
    for (int i = 0; i < HOOK_ENTRIES; i++) {
        HookEntry *e = &g_entries[i], copy;
        if (!e->thread || !ReadEntry(e, &copy))
            continue;
        if (copy.owner == self) {
            /* An earlier process with this id left it behind. */
            if (copy.ownerBornLow == low && copy.ownerBornHigh == high)
                mine++;
            else
                FreeEntry(e, &copy);
            continue;
        }
        if (copy.owner != ended && copy.owner != living) {
            if (OwnerEnded(&copy))
                ended = copy.owner;
            else
                living = copy.owner;
        }
        DWORD pid = 0;
        if (copy.owner == ended || !GetWindowThreadProcessId((HWND)LongToHandle(copy.target), &pid) ||
            pid != copy.targetPid)
            FreeEntry(e, &copy);
    }
    if (mine >= HOOKS_PER_CALLER)
        return 0;
    for (int i = 0; i < HOOK_ENTRIES; i++)
        if (ClaimEntry(&g_entries[i], thread, target, targetPid))
            return &g_entries[i];
    return 0;
}

/* The hook's handle into this caller's own entry, which only a sweep may
   hold for a moment (one killed while it held it never lets go: then the
   entry stays without its handle). */
static void SetEntryHook(HookEntry *e, HHOOK hook)
{
    for (int tries = 0; tries < 1000; tries++) {
        LONG seq = e->seq;
        if (!(seq & 1) && InterlockedCompareExchange(&e->seq, seq + 1, seq) == seq) {
            e->hook = HandleToLong(hook);
            InterlockedExchange(&e->seq, seq + 2);
            return;
        }
        Sleep(0);
    }
}

ZARNDLL_API HGLOBAL WINAPI StartHook(DWORD threadId, HWND target)
{
    DWORD targetPid = 0;
    if (!threadId || !GetWindowThreadProcessId(target, &targetPid))
        return 0;
    /* The entry before the hook: its first message must find it. */
    HookEntry *e = TakeEntry(threadId, target, targetPid);
    if (!e)
        return 0;
    HookEntry was;
    was.thread = threadId;
    was.owner = GetCurrentProcessId();
    was.hook = 0;
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CallWndHookProc, g_instance, threadId);
    HGLOBAL block = hook ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(HookBlock)) : 0;
    HookBlock *hb = block ? (HookBlock *)GlobalLock(block) : 0;
    if (!hb) {
        /* The caller treats null as "no hook", so leave none behind. */
        if (hook)
            UnhookWindowsHookEx(hook);
        if (block)
            GlobalFree(block);
        FreeEntry(e, &was);
        return 0;
    }
    SetEntryHook(e, hook);
    hb->hook = hook;
    hb->target = target;
    GlobalUnlock(block);
    return block;
}

ZARNDLL_API HGLOBAL WINAPI EndHook(HGLOBAL block)
{
    HookBlock *hb = (HookBlock *)GlobalLock(block);
    if (hb) {
        UnhookWindowsHookEx(hb->hook);
        LONG hook = HandleToLong(hb->hook);
        DWORD self = GetCurrentProcessId();
        for (int i = 0; hook && i < HOOK_ENTRIES; i++) {
            HookEntry copy;
            if (g_entries[i].hook == hook && ReadEntry(&g_entries[i], &copy) && copy.hook == hook &&
                copy.owner == self) {
                FreeEntry(&g_entries[i], &copy);
                break;
            }
        }
        GlobalUnlock(block);
    }
    return GlobalFree(block);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        g_instance = instance;
        g_threadSeen = TlsAlloc();
        g_inChain = TlsAlloc();
    } else if (reason == DLL_PROCESS_DETACH) {
        if (g_threadSeen != TLS_OUT_OF_INDEXES)
            TlsFree(g_threadSeen);
        if (g_inChain != TLS_OUT_OF_INDEXES)
            TlsFree(g_inChain);
    }
    return TRUE;
}
