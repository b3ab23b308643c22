/*
 * The hook binding. A window whose program has Zarn's bitness is hooked by
 * the ZarnDLL loaded here. On 64-bit Windows a 32-bit program's window is
 * hooked by the 32-bit helper, started when first needed and again after it
 * has gone; its hooks are listed here, so that a new helper takes them all
 * over. Every wait on the helper is bounded and dispatches nothing.
 */
#include <windows.h>
#include <string.h>
#include "ZarnMsg.h"
#include "ZarnHook.h"
#include "Main.h"
#include "Hooks.h"
#include "ZarnDLL/ZarnDLL.h"

#define HELPER_START_TIMEOUT 10000   /* ms for a new helper to be ready */
#define HELPER_REPLY_TIMEOUT 5000    /* ms for one answer */

/* A hook the helper holds; the handle given out is this block. */
typedef struct HelperHook {
    struct HelperHook *next;
    DWORD thread;
    DWORD remote;   /* the helper's handle; 0 when it could not hook */
} HelperHook;

static HMODULE g_hookLibrary;
static StartHookProc g_startHook;
static EndHookProc g_endHook;
static HelperHook *g_helperHooks;
static HANDLE g_helper;         /* the helper's process, null when none runs */
static HWND g_helperWindow;

int BindHookLibrary(void)
{
    g_hookLibrary = LoadLibraryA(ZARN_DLL_NAME);
    if (!g_hookLibrary)
        return 0;
    g_startHook = (StartHookProc)(void *)GetProcAddress(g_hookLibrary, "StartHook");
    g_endHook = (EndHookProc)(void *)GetProcAddress(g_hookLibrary, "EndHook");
    if (!g_startHook || !g_endHook) {
        UnbindHookLibrary();
        return 0;
    }
    return 1;
}

/* Ends the helper: asked to close, or killed when it failed to answer. */
static void StopHelper(int kill)
{
    if (g_helper) {
        if (kill)
            TerminateProcess(g_helper, 1);
        else if (g_helperWindow)
            PostMessageA(g_helperWindow, WM_CLOSE, 0, 0);
        CloseHandle(g_helper);
    }
    g_helper = NULL;
    g_helperWindow = NULL;
}

void UnbindHookLibrary(void)
{
    StopHelper(0);
    while (g_helperHooks) {
        HelperHook *h = g_helperHooks;
        g_helperHooks = h->next;
        GlobalFree(h);
    }
    if (g_hookLibrary)
        FreeLibrary(g_hookLibrary);
    g_hookLibrary = NULL;
    g_startHook = NULL;
    g_endHook = NULL;
}

/* A hook by the library loaded here; null when none was installed. */
static HGLOBAL HookHere(DWORD thread)
{
    HGLOBAL block = g_startHook(thread, GetMainWindow());
    HookBlock *hb = block ? (HookBlock *)GlobalLock(block) : NULL;
    HHOOK hook = hb ? hb->hook : NULL;
    if (hb)
        GlobalUnlock(block);
    if (block && !hook) {
        g_endHook(block);
        block = NULL;
    }
    return block;
}

/* One question to the helper; a helper that does not answer in time is
   ended, so that whatever it did late dies with it. */
static DWORD AskHelper(UINT msg, DWORD value)
{
    DWORD_PTR answer = 0;
    if (!g_helperWindow)
        return 0;
    if (!SendMessageTimeoutA(g_helperWindow, msg, value, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG,
                             HELPER_REPLY_TIMEOUT, &answer)) {
        StopHelper(1);
        return 0;
    }
    return (DWORD)answer;
}

static HWND FindHelperWindow(DWORD pid)
{
    HWND w = NULL;
    while ((w = FindWindowExA(HWND_MESSAGE, w, ZARN_HELPER_CLASS, NULL)) != NULL) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid)
            return w;
    }
    return NULL;
}

/* Starts the helper from beside zarn.exe and hands it every hook the last
   one held. */
static int StartHelper(void)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    char *slash = n && n < sizeof path ? strrchr(path, '\\') : NULL;
    if (!slash || (size_t)(slash + 1 - path) + sizeof ZARN_HELPER_PATH > sizeof path)
        return 0;
    strcpy(slash + 1, ZARN_HELPER_PATH);

    char cmd[MAX_PATH + 40];
    wsprintfA(cmd, "\"%s\" %lu %lu", path, GetCurrentProcessId(),
              (unsigned long)(ULONG_PTR)GetMainWindow());
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(path, cmd, NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return 0;
    CloseHandle(pi.hThread);
    g_helper = pi.hProcess;
    WaitForInputIdle(g_helper, HELPER_START_TIMEOUT);   /* its window exists by then */
    g_helperWindow = FindHelperWindow(pi.dwProcessId);
    if (!g_helperWindow) {
        StopHelper(1);
        return 0;
    }
    for (HelperHook *h = g_helperHooks; h; h = h->next)
        h->remote = AskHelper(HELPER_START_HOOK, h->thread);
    return g_helper != NULL;
}

static int HelperRuns(void)
{
    return g_helper && WaitForSingleObject(g_helper, 0) == WAIT_TIMEOUT;
}

static HGLOBAL HookThroughHelper(DWORD thread)
{
    if (!HelperRuns()) {
        StopHelper(0);
        if (!StartHelper())
            return NULL;
    }
    DWORD remote = AskHelper(HELPER_START_HOOK, thread);
    if (!remote)
        return NULL;
    HelperHook *h = (HelperHook *)GlobalAlloc(GPTR, sizeof *h);
    if (!h) {
        AskHelper(HELPER_END_HOOK, remote);
        return NULL;
    }
    h->thread = thread;
    h->remote = remote;
    h->next = g_helperHooks;
    g_helperHooks = h;
    return (HGLOBAL)h;
}

/* 1 for a program running under WOW64 (32-bit on 64-bit Windows), 0 for
   one that does not, -1 when that cannot be read. */
static int IsWow64Program(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    BOOL wow = FALSE;
    int result = process && IsWow64Process(process, &wow) ? wow != 0 : -1;
    if (process)
        CloseHandle(process);
    return result;
}

HGLOBAL HookWindow(HWND window)
{
    DWORD pid = 0;
    DWORD thread = GetWindowThreadProcessId(window, &pid);
    if (!g_startHook || !thread)
        return NULL;
    BOOL selfWow = FALSE;
    IsWow64Process(GetCurrentProcess(), &selfWow);
    int wow = IsWow64Program(pid);
    /* Unreadable (a program of higher privilege): the hook call decides. */
    if (wow < 0 || wow == (selfWow != 0))
        return HookHere(thread);
    if (wow && sizeof(void *) == 8)
        return HookThroughHelper(thread);
    return NULL;   /* a 64-bit program seen from the 32-bit Zarn: nothing can hook it */
}

void UnhookWindow(HGLOBAL hook)
{
    for (HelperHook **link = &g_helperHooks; *link; link = &(*link)->next) {
        if ((HGLOBAL)*link == hook) {
            HelperHook *h = *link;
            *link = h->next;
            if (h->remote && HelperRuns())
                AskHelper(HELPER_END_HOOK, h->remote);
            GlobalFree(h);
            return;
        }
    }
    if (g_endHook)
        g_endHook(hook);
}
