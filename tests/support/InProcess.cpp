/*
 * Stands in for the shell's notification call with a recorder, and builds a fixture around a real
 * main window. NotifyShell logs each request, runs the optional during hook, then answers by the
 * refusal flags. SetUp resets the recorder before creating the window, and TearDown closes it
 * before unregistering its class.
 */
#include "InProcess.h"
#include "Main.h"
#include "Hooks.h"
#include "Registry.h"
#include "Menus.h"
#include "Notify.h"
#include "ZarnMsg.h"

NotifyRecorder g_notify;

BOOL NotifyShell(DWORD message, NOTIFYICONDATAW *data)
{
    NotifyCall c{};
    c.message = message;
    c.cbSize = data->cbSize;
    // The copy is clamped to the stored struct, so a larger cbSize cannot overrun it; a smaller
    // one leaves the rest zeroed.
    memcpy(&c.data, data, data->cbSize <= sizeof c.data ? data->cbSize : sizeof c.data);
    g_notify.calls.push_back(c);
    if (g_notify.during) {
        // Called through a copy, since the hook may clear g_notify.during while it runs.
        auto during = g_notify.during;   /* it may disarm itself */
        during(c);
    }
    // These refusals are checked first, so a refusal here uses up no refuseNext count.
    if (g_notify.refuseAll || (g_notify.refuseAdds && message == NIM_ADD))
        return FALSE;
    if (g_notify.refuseNext > 0) {
        g_notify.refuseNext--;
        return FALSE;
    }
    return TRUE;
}

std::string NotifyCall::tip() const
{
    char ansi[256];
    int n = WideCharToMultiByte(CP_ACP, 0, data.szTip, -1, ansi, sizeof ansi, NULL, NULL);
    // n counts the terminating NUL, so n - 1 drops it; a failed conversion gives an empty string.
    return n > 0 ? std::string(ansi, n - 1) : std::string();
}

std::vector<NotifyCall> NotifyRecorder::Of(DWORD message) const
{
    std::vector<NotifyCall> out;
    for (auto &c : calls)
        if (c.message == message)
            out.push_back(c);
    return out;
}

void ZarnInProcess::SetUp()
{
    // Clears calls and flags left over from an earlier test.
    g_notify = NotifyRecorder();
    ASSERT_EQ(1, BindHookLibrary());
    int code = 1;
    main = CreateMainWindow(GetModuleHandleA(NULL), &code);
    ASSERT_NE(nullptr, main) << "exit code " << code;
    LoadTrayMenus(GetModuleHandleA(NULL));
    RegisterTaskbarCreated();
}

void ZarnInProcess::CloseMain()
{
    if (main && IsWindow(main))
        SendMessageA(main, WM_CLOSE, 0, 0);
    MSG msg;   /* drop the quit message the window posted */
    // WM_QUIT is swallowed rather than dispatched.
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
        if (msg.message != WM_QUIT)
            DispatchMessageA(&msg);
}

void ZarnInProcess::TearDown()
{
    CloseMain();
    TearDownZarn(main);
    UnregisterClassA(ZARN_CLASS_NAME, GetModuleHandleA(NULL));
}
