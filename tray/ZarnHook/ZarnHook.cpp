/*
 * ZarnHook: the 32-bit hook helper of the 64-bit Zarn. A 64-bit process
 * cannot load the 32-bit ZarnDLL, so Zarn sends this program the threads of
 * 32-bit programs to hook; the hooks report straight to Zarn's window. It
 * keeps only the handles it gave out, ends when Zarn's process ends, and its
 * hooks end with it. Like ZarnDLL it has no C run-time.
 */
#include <windows.h>
#include "../ZarnMsg.h"
#include "../ZarnHook.h"
#include "../ZarnDLL/ZarnDLL.h"

#define MAX_HOOKS 254   /* one per trayed window at most */

static HWND g_zarn;
static StartHookProc g_startHook;
static EndHookProc g_endHook;
static HGLOBAL g_hooks[MAX_HOOKS];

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

/* Hooks a thread for Zarn; answers the block, or 0 when no hook came of it. */
static LRESULT StartOne(DWORD thread)
{
    int slot = 0;
    while (slot < MAX_HOOKS && g_hooks[slot])
        slot++;
    if (slot == MAX_HOOKS || !thread)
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
    g_hooks[slot] = block;
    return (LRESULT)block;
}

/* Ends a hook this helper gave out; anything else is refused. */
static LRESULT EndOne(HGLOBAL block)
{
    for (int i = 0; block && i < MAX_HOOKS; i++) {
        if (g_hooks[i] == block) {
            g_hooks[i] = 0;
            g_endHook(block);
            return 1;
        }
    }
    return 0;
}

static LRESULT CALLBACK HelperWindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case HELPER_START_HOOK:
        return StartOne((DWORD)wParam);
    case HELPER_END_HOOK:
        return EndOne((HGLOBAL)wParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

static UINT RunHelper(void)
{
    DWORD pid, target;
    ReadNumber(ReadNumber(SkipProgram(GetCommandLineA()), &pid), &target);
    HANDLE zarn = pid ? OpenProcess(SYNCHRONIZE, FALSE, pid) : 0;
    if (!zarn || !target)
        return 1;
    g_zarn = (HWND)(ULONG_PTR)target;

    /* The 32-bit library beside this program: the program's folder is
       searched first. */
    HMODULE dll = LoadLibraryA(ZARN_DLL_NAME);
    g_startHook = dll ? (StartHookProc)(void *)GetProcAddress(dll, "StartHook") : 0;
    g_endHook = dll ? (EndHookProc)(void *)GetProcAddress(dll, "EndHook") : 0;
    if (!g_startHook || !g_endHook)
        return 1;

    HINSTANCE instance = GetModuleHandleA(0);
    WNDCLASSA wc;
    wc.style = 0;
    wc.lpfnWndProc = HelperWindowProc;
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

    /* Messages until Zarn's process ends, however it ends. */
    for (;;) {
        if (MsgWaitForMultipleObjects(1, &zarn, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0 + 1)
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
