/*
 * The hook binding. A window whose program has Zarn's bitness is hooked by
 * the ZarnDLL loaded here. On 64-bit Windows a 32-bit program's window is
 * hooked by the 32-bit helper, which takes orders only through a pipe
 * whose other end it inherited from Zarn. Its hooks are listed here, so
 * that when it ends (its process is waited for) a new helper hooks them all
 * again at once. Every wait on the helper is bounded and dispatches
 * nothing; none happens while start-up holds the instance mutex.
 */
#include <windows.h>
#include <string.h>
#include "ZarnMsg.h"
#include "ZarnHook.h"
#include "Main.h"
#include "Hooks.h"
#include "Keep.h"
#include "ZarnDLL/ZarnDLL.h"

#define HELPER_ANSWER_TIMEOUT 10000   /* ms for one answer, a new helper's start included */

/* A hook the helper holds; the handle given out is this block. */
typedef struct HelperHook {
    struct HelperHook *next;
    DWORD thread;
    DWORD remote;   /* the helper's handle; 0 while it holds no hook */
} HelperHook;

static HMODULE g_hookLibrary;
static StartHookProc g_startHook;
static EndHookProc g_endHook;
static HelperHook *g_helperHooks;
static HANDLE g_helper;       /* the helper's process, null when none runs */
static DWORD g_helperPid;
static HANDLE g_helperPipe;   /* Zarn's end of its orders */
static HANDLE g_helperIo;     /* the pipe's I/O event */
static int g_helperWatch;     /* the watch on its end, 0 for none */
static int g_helperAnswered;  /* the running helper has answered an order */
static int g_lastHelperWorked;
static int g_helperHeld;      /* start-up: no helper is started yet */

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

/* Ends the helper: its pipe closed, which ends it, or killed when it
   failed to answer, so that whatever it did late dies with it. Its hooks
   go with it. */
static void StopHelper(int kill)
{
    if (g_helperWatch)
        UnwatchProcess(g_helperWatch);   /* a message already posted names its pid */
    if (g_helper && kill)
        TerminateProcess(g_helper, 1);
    if (g_helperPipe)
        CloseHandle(g_helperPipe);
    if (g_helperIo)
        CloseHandle(g_helperIo);
    if (g_helper)
        CloseHandle(g_helper);
    for (HelperHook *h = g_helperHooks; h; h = h->next)
        h->remote = 0;
    g_lastHelperWorked = g_helperAnswered;
    g_helperAnswered = 0;
    g_helper = g_helperPipe = g_helperIo = NULL;
    g_helperPid = 0;
    g_helperWatch = 0;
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

/* One whole read or write on the pipe, bounded. */
static int PipeTransfer(int write, void *buffer, DWORD size)
{
    OVERLAPPED ov;
    ZeroMemory(&ov, sizeof ov);
    ov.hEvent = g_helperIo;
    DWORD n = 0;
    BOOL ok = write ? WriteFile(g_helperPipe, buffer, size, &n, &ov)
                    : ReadFile(g_helperPipe, buffer, size, &n, &ov);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(g_helperIo, HELPER_ANSWER_TIMEOUT) != WAIT_OBJECT_0) {
            CancelIo(g_helperPipe);
            GetOverlappedResult(g_helperPipe, &ov, &n, TRUE);   /* ov lives on this stack */
            return 0;
        }
        ok = GetOverlappedResult(g_helperPipe, &ov, &n, FALSE);
    }
    return ok && n == size;
}

/* One order to the helper; one that does not answer in time is ended. */
static DWORD AskHelper(DWORD op, DWORD value)
{
    if (!g_helperPipe)
        return 0;
    HelperOrder order;
    order.op = op;
    order.value = value;
    DWORD answer = 0;
    if (!PipeTransfer(1, &order, sizeof order) || !PipeTransfer(0, &answer, sizeof answer)) {
        StopHelper(1);
        return 0;
    }
    g_helperAnswered = 1;
    return answer;
}

/* The helper's program, beside zarn.exe; 0 when the path does not fit. */
static int HelperPath(char *path)
{
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    char *slash = n && n < MAX_PATH ? strrchr(path, '\\') : NULL;
    if (!slash || (size_t)(slash + 1 - path) + sizeof ZARN_HELPER_PATH > MAX_PATH)
        return 0;
    strcpy(slash + 1, ZARN_HELPER_PATH);
    return 1;
}

/* A pipe of one instance whose only client is the handle returned in
   *client (inheritable); Zarn's end is overlapped. The first-instance flag
   keeps anyone from having made the name first, and the one instance is
   taken by our own client at once, so nobody else can connect. */
static HANDLE MakeOrderPipe(HANDLE *client)
{
    static LONG count;
    char name[80];
    wsprintfA(name, "\\\\.\\pipe\\ZarnHook-%lu-%lu-%ld", GetCurrentProcessId(), GetTickCount(),
              InterlockedIncrement(&count));
    HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                     1, 512, 512, 0, NULL);
    if (server == INVALID_HANDLE_VALUE)
        return NULL;
    SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
    *client = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, &sa, OPEN_EXISTING, 0, NULL);
    if (*client == INVALID_HANDLE_VALUE) {
        CloseHandle(server);
        return NULL;
    }
    return server;
}

/* Starts the helper with the pipe's client end as its only inherited
   handle, and hands it every hook the last one held. */
static int StartHelper(void)
{
    char path[MAX_PATH];
    HANDLE client;
    if (!HelperPath(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES)
        return 0;
    HANDLE pipe = MakeOrderPipe(&client);
    HANDLE io = pipe ? CreateEventA(NULL, TRUE, FALSE, NULL) : NULL;
    if (!io) {
        if (pipe) {
            CloseHandle(pipe);
            CloseHandle(client);
        }
        return 0;
    }

    char cmd[MAX_PATH + 64];
    wsprintfA(cmd, "\"%s\" %lu %lu %lu", path, GetCurrentProcessId(),
              (unsigned long)(ULONG_PTR)GetMainWindow(), (unsigned long)(ULONG_PTR)client);
    ULONG_PTR attributes[16];   /* room for a list of one attribute */
    SIZE_T size = sizeof attributes;
    LPPROC_THREAD_ATTRIBUTE_LIST list = (LPPROC_THREAD_ATTRIBUTE_LIST)attributes;
    STARTUPINFOEXA si;
    ZeroMemory(&si, sizeof si);
    si.StartupInfo.cb = sizeof si;
    DWORD flags = 0;
    if (InitializeProcThreadAttributeList(list, 1, 0, &size) &&
        UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &client, sizeof client, NULL, NULL)) {
        si.lpAttributeList = list;
        flags = EXTENDED_STARTUPINFO_PRESENT;
    }
    PROCESS_INFORMATION pi;
    BOOL started = CreateProcessA(path, cmd, NULL, NULL, TRUE, flags, NULL, NULL, &si.StartupInfo, &pi);
    if (si.lpAttributeList)
        DeleteProcThreadAttributeList(list);
    CloseHandle(client);
    if (!started) {
        CloseHandle(pipe);
        CloseHandle(io);
        return 0;
    }
    CloseHandle(pi.hThread);
    g_helper = pi.hProcess;
    g_helperPid = pi.dwProcessId;
    g_helperPipe = pipe;
    g_helperIo = io;
    g_helperWatch = WatchProcess(g_helper, MSG_HELPER_ENDED, g_helperPid, 0);
    for (HelperHook *h = g_helperHooks; h && g_helper; h = h->next)
        h->remote = AskHelper(HELPER_HOOK, h->thread);
    return g_helper != NULL;
}

static int HelperRuns(void)
{
    return g_helper && WaitForSingleObject(g_helper, 0) == WAIT_TIMEOUT;
}

void HoldHelperStarts(int hold)
{
    g_helperHeld = hold;
    if (!hold && g_helperHooks && !HelperRuns()) {
        StopHelper(0);
        StartHelper();
    }
}

void RehookAfterHelper(DWORD pid)
{
    if (HelperRuns() || (g_helper && pid != g_helperPid))
        return;   /* not the helper that runs now, or it still runs */
    if (g_helper)
        StopHelper(0);
    /* One that ended before it ever answered is not started again at
       once: the next window to hook tries again. */
    if (g_lastHelperWorked && g_helperHooks && !g_helperHeld)
        StartHelper();
}

static HGLOBAL HookThroughHelper(DWORD thread)
{
    HelperHook *h = (HelperHook *)GlobalAlloc(GPTR, sizeof *h);
    if (!h)
        return NULL;
    h->thread = thread;
    h->next = g_helperHooks;
    g_helperHooks = h;
    if (g_helperHeld)
        return (HGLOBAL)h;   /* hooked once start-up is done */
    if (HelperRuns()) {
        h->remote = AskHelper(HELPER_HOOK, thread);
    } else {
        StopHelper(0);
        StartHelper();   /* hands it this hook too */
    }
    if (!h->remote) {
        g_helperHooks = h->next;   /* still first: nothing ran in between */
        GlobalFree(h);
        return NULL;
    }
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
                AskHelper(HELPER_UNHOOK, h->remote);
            GlobalFree(h);
            return;
        }
    }
    if (g_endHook)
        g_endHook(hook);
}
