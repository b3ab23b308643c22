/*
 * ZarnDLL: runs inside every trayed program. CallWndHookProc watches the
 * messages sent to the hooked thread's windows and reports icon, title,
 * destruction, minimization (and whether Shift was held) and a top-level
 * window becoming visible to Zarn's main window by window messages.
 * Only the target window crosses processes, through the ".shared" section.
 */
#define ZARNDLL_BUILD
#include "ZarnDLL.h"
#include "../ZarnMsg.h"

/* Zarn's main window, seen by every process that maps this library. */
__attribute__((section(".shared"), shared)) HWND volatile g_target = 0;

static HINSTANCE g_instance;
static DWORD g_threadSeen = TLS_OUT_OF_INDEXES;   /* set on a thread once its hook has run there */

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
static void ReportTitle(HWND target, HWND window, const char *text)
{
    char title[TITLE_REPORT_MAX + 1];
    int n = TitleBytes(text);
    lstrcpynA(title, text, n + 1);
    COPYDATASTRUCT cds;
    cds.dwData = COPYDATA_TITLE;
    cds.cbData = (DWORD)n + 1;
    cds.lpData = title;
    DWORD_PTR result;
    SendMessageTimeoutA(target, WM_COPYDATA, (WPARAM)window, (LPARAM)&cds, SMTO_ABORTIFHUNG,
                        TITLE_REPORT_TIMEOUT, &result);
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

static LRESULT CALLBACK CallWndHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    HWND target = g_target;
    if (code >= 0 && target) {
        const CWPSTRUCT *cwp = (const CWPSTRUCT *)lParam;
        /* A thread may show a window after its hook was set and before the
           hook first runs there (Wine starts calling it only at the
           thread's next look at its queue): its first call says a window of
           the thread may have become visible unseen. */
        if (g_threadSeen != TLS_OUT_OF_INDEXES && !TlsGetValue(g_threadSeen)) {
            TlsSetValue(g_threadSeen, (LPVOID)1);
            PostMessageA(target, MSG_WINDOW_SHOWN, (WPARAM)cwp->hwnd, 0);
        }
        switch (cwp->message) {
        case WM_SETICON:
            if (cwp->wParam == ICON_SMALL)
                PostMessageA(target, MSG_ICON_CHANGED, (WPARAM)cwp->hwnd, cwp->lParam);
            break;
        case WM_SETTEXT: {
            const char *text = (const char *)cwp->lParam;
            if (!GetParent(cwp->hwnd) && text && text[0])
                ReportTitle(target, cwp->hwnd, text);
            break;
        }
        case WM_DESTROY:
            RemovePropA(cwp->hwnd, KEPT_MARK);
            PostMessageA(target, MSG_WINDOW_DESTROYED, (WPARAM)cwp->hwnd, 0);
            break;
        case WM_NCDESTROY:   /* the last message: Zarn looks again once it is gone */
            PostMessageA(target, MSG_WINDOW_DESTROYED, (WPARAM)cwp->hwnd, 0);
            break;
        case WM_SIZE:
            if (cwp->wParam == SIZE_MINIMIZED)
                PostMessageA(target, MinimizeReport(cwp->hwnd, 1), (WPARAM)cwp->hwnd, 0);
            else if (cwp->wParam == SIZE_RESTORED || cwp->wParam == SIZE_MAXIMIZED)
                RemovePropA(cwp->hwnd, KEPT_MARK);
            break;
        case WM_SYSCOMMAND:
            if (cwp->wParam == SC_MINIMIZE)
                PostMessageA(target, MinimizeReport(cwp->hwnd, 1), (WPARAM)cwp->hwnd, 0);
            break;
        case WM_ACTIVATE:
            if (HIWORD(cwp->wParam))
                PostMessageA(target, MinimizeReport(cwp->hwnd, 0), (WPARAM)cwp->hwnd, 0);
            break;
        case WM_WINDOWPOSCHANGED: {
            /* A top-level window that has just become visible. */
            const WINDOWPOS *pos = (const WINDOWPOS *)cwp->lParam;
            if (pos && (pos->flags & SWP_SHOWWINDOW) &&
                !(GetWindowLongA(cwp->hwnd, GWL_STYLE) & WS_CHILD))
                PostMessageA(target, MSG_WINDOW_SHOWN, (WPARAM)cwp->hwnd, 0);
            break;
        }
        }
    }
    /* The hooked process holds no copy of the hook handle; null is enough. */
    return CallNextHookEx(0, code, wParam, lParam);
}

ZARNDLL_API LRESULT WINAPI GetMsgProc(int code, WPARAM wParam, LPARAM lParam)
{
    HWND target = g_target;
    if (code >= 0 && target) {
        MSG *msg = (MSG *)lParam;
        if (msg->message == WM_SYSCOMMAND && msg->wParam == SC_CLOSE &&
            SendMessageA(target, MSG_IS_MANAGED, (WPARAM)msg->hwnd, 0)) {
            msg->wParam = SC_MINIMIZE;
            PostMessageA(target, MSG_WINDOW_MINIMIZED, (WPARAM)msg->hwnd, 0);
        }
    }
    return CallNextHookEx(0, code, wParam, lParam);
}

ZARNDLL_API HGLOBAL WINAPI StartHook(DWORD threadId, HWND target)
{
    g_target = target;  /* before the hook: its first message must find it */
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, CallWndHookProc, g_instance, threadId);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(HookBlock));
    HookBlock *hb = block ? (HookBlock *)GlobalLock(block) : 0;
    if (!hb) {
        /* The caller treats null as "no hook", so leave none behind. */
        if (hook)
            UnhookWindowsHookEx(hook);
        if (block)
            GlobalFree(block);
        return 0;
    }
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
    } else if (reason == DLL_PROCESS_DETACH && g_threadSeen != TLS_OUT_OF_INDEXES) {
        TlsFree(g_threadSeen);
    }
    return TRUE;
}
