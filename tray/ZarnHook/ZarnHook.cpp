/*
 * ZarnHook: the 32-bit hook helper of the 64-bit Zarn. A 64-bit process
 * cannot load the 32-bit ZarnDLL, so Zarn orders this program, through a
 * pipe only it holds, to hook the threads of 32-bit programs; the hooks
 * report straight to Zarn's window. The handles it gives out are random,
 * so none can be guessed; it ends with Zarn's process or the pipe, and its
 * hooks end with it. Like ZarnDLL it has no C run-time.
 */
#include <windows.h>
#include "../ZarnMsg.h"
#include "../ZarnHook.h"
#include "../ZarnDLL/ZarnDLL.h"

#define MAX_HOOKS 254   /* one per trayed window at most */

typedef BOOLEAN (WINAPI *RandomProc)(PVOID buffer, ULONG length);

typedef struct GivenHook {
    DWORD handle;    /* what Zarn was given; 0: a free slot */
    HGLOBAL block;   /* the library's */
} GivenHook;

static HWND g_zarn;
static StartHookProc g_startHook;
static EndHookProc g_endHook;
static RandomProc g_random;   /* advapi32's RtlGenRandom */
static GivenHook g_hooks[MAX_HOOKS];

/* Skips the program name, quoted or not, and the blanks after it. */
static const char *SkipProgram(const char *s)
{
    if (*s == '"') {
        for (s++; *s && *s != '"'; s++)
            ;
        if (*s)
            s++;
    } else {
        while (*s && *s != ' ' && *s != '\t')
            s++;
    }
    return s;
}

/* Reads one unsigned decimal number after blanks; 0 when there is none. */
static const char *ReadNumber(const char *s, DWORD *value)
{
    DWORD v = 0;
    while (*s == ' ' || *s == '\t')
        s++;
    for (; *s >= '0' && *s <= '9'; s++)
        v = v * 10 + (DWORD)(*s - '0');
    *value = v;
    return s;
}

static GivenHook *FindGiven(DWORD handle)
{
    for (int i = 0; handle && i < MAX_HOOKS; i++)
        if (g_hooks[i].handle == handle)
            return &g_hooks[i];
    return 0;
}

/* Hooks a thread for Zarn; answers a random handle not in use, or 0 when
   no hook came of it. */
static DWORD StartOne(DWORD thread)
{
    GivenHook *slot = 0;
    for (int i = 0; !slot && i < MAX_HOOKS; i++)
        if (!g_hooks[i].handle)
            slot = &g_hooks[i];
    DWORD handle = 0;
    if (!slot || !thread)
        return 0;
    while (!handle || FindGiven(handle))
        if (!g_random(&handle, sizeof handle))
            return 0;
    HGLOBAL block = g_startHook(thread, g_zarn);
    HookBlock *hb = block ? (HookBlock *)GlobalLock(block) : 0;
    HHOOK hook = hb ? hb->hook : 0;
    if (hb)
        GlobalUnlock(block);
    if (!hook) {
        if (block)
            g_endHook(block);
        return 0;
    }
    slot->handle = handle;
    slot->block = block;
    return handle;
}

/* Ends a hook this helper gave out; anything else is refused. */
static DWORD EndOne(DWORD handle)
{
    GivenHook *given = FindGiven(handle);
    if (!given)
        return 0;
    g_endHook(given->block);
    given->handle = 0;
    given->block = 0;
    return 1;
}

static int ReadWhole(HANDLE pipe, void *buffer, DWORD size)
{
    for (DWORD got = 0, n; got < size; got += n)
        if (!ReadFile(pipe, (char *)buffer + got, size - got, &n, NULL) || !n)
            return 0;
    return 1;
}

/* The orders, until Zarn closes its end. This thread owns the hooks. */
static DWORD WINAPI ServeOrders(LPVOID pipe)
{
    HelperOrder order;
    while (ReadWhole(pipe, &order, sizeof order)) {
        DWORD answer = order.op == HELPER_HOOK ? StartOne(order.value)
                     : order.op == HELPER_UNHOOK ? EndOne(order.value) : 0;
        DWORD n;
        if (!WriteFile(pipe, &answer, sizeof answer, &n, NULL) || n != sizeof answer)
            break;
    }
    return 0;
}

static UINT RunHelper(void)
{
    DWORD pid, target, pipe;
    ReadNumber(ReadNumber(ReadNumber(SkipProgram(GetCommandLineA()), &pid), &target), &pipe);
    HANDLE zarn = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : 0;
    if (!zarn || !target || !pipe || GetFileType((HANDLE)(ULONG_PTR)pipe) != FILE_TYPE_PIPE)
        return 1;
    g_zarn = (HWND)(ULONG_PTR)target;

    /* The 32-bit library beside this program: the program's folder is
       searched first. */
    HMODULE dll = LoadLibraryA(ZARN_DLL_NAME);
    g_startHook = dll ? (StartHookProc)(void *)GetProcAddress(dll, "StartHook") : 0;
    g_endHook = dll ? (EndHookProc)(void *)GetProcAddress(dll, "EndHook") : 0;
    HMODULE advapi = LoadLibraryA("advapi32.dll");
    g_random = advapi ? (RandomProc)(void *)GetProcAddress(advapi, "SystemFunction036") : 0;
    if (!g_startHook || !g_endHook || !g_random)
        return 1;

    HINSTANCE instance = GetModuleHandleA(0);
    WNDCLASSA wc;
    wc.style = 0;
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = 0;
    wc.hCursor = 0;
    wc.hbrBackground = 0;
    wc.lpszMenuName = 0;
    wc.lpszClassName = ZARN_HELPER_CLASS;
    if (!RegisterClassA(&wc) ||
        !CreateWindowExA(0, ZARN_HELPER_CLASS, "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, instance, 0))
        return 1;
    HANDLE waits[2] = {zarn, CreateThread(NULL, 0, ServeOrders, (LPVOID)(ULONG_PTR)pipe, 0, NULL)};
    if (!waits[1])
        return 1;

    /* Until Zarn's process ends, however it ends, or its pipe closes. */
    for (;;) {
        if (MsgWaitForMultipleObjects(2, waits, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + 2)
            return 0;
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            DispatchMessageA(&msg);
        }
    }
}

extern "C" void WINAPI HelperMain(void)
{
    ExitProcess(RunHelper());
}
