// RestoreWindow in Zarn's own process, on a test window in another process,
// from each of the three states a window can be restored from.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "InProcess.h"
#include "Support.h"
#include "Actions.h"
#include "Registry.h"
#include "ZarnMsg.h"

namespace {

enum StartState { HIDDEN_MINIMIZED, VISIBLE_MINIMIZED, VISIBLE_NORMAL };

struct RestoreCase {
    const char *label;
    StartState state;
};

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

class Restore : public ZarnInProcess, public ::testing::WithParamInterface<RestoreCase> {
protected:
    TestWindow tw;
    HWND other = nullptr;

    void SetUp() override
    {
        ZarnInProcess::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ZarnRestoreOther";
        RegisterClassA(&wc);
        other = CreateWindowA(wc.lpszClassName, "other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 400, 300,
                              200, 100, NULL, NULL, wc.hInstance, NULL);
        ASSERT_NE(nullptr, other);
    }
    void TearDown() override
    {
        DestroyWindow(other);
        tw.proc.Kill();
        ZarnInProcess::TearDown();
    }
};

TEST_P(Restore, FromEachState)
{
    // Shown without ever having the X focus: a program that loses it handles
    // that a moment later, and Wine then hands the foreground to the desktop
    // if the window has been brought to the front meanwhile.
    ASSERT_TRUE(tw.Start("/hidden", true));
    ShowWindow(tw.hwnd, SW_SHOWNOACTIVATE);
    StartState state = GetParam().state;
    if (state != VISIBLE_NORMAL)
        ShowWindow(tw.hwnd, SW_MINIMIZE);
    if (state == HIDDEN_MINIMIZED)
        ShowWindow(tw.hwnd, SW_HIDE);
    ASSERT_TRUE(FocusWindow(other));
    size_t mark = tw.Log().size();

    RestoreWindow(tw.hwnd, 0);
    // Its own thread carries the requests out; they go before this one.
    SendMessageA(tw.hwnd, WM_NULL, 0, 0);

    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == tw.hwnd; }))
        << "in the foreground; it is " << GetForegroundWindow();
    EXPECT_TRUE(IsWindowVisible(tw.hwnd));
    EXPECT_FALSE(IsIconic(tw.hwnd));
    std::string log = tw.Log().substr(mark);
    size_t shown = log.find("showwindow 1"), restored = log.find("size 0");
    switch (state) {
    case HIDDEN_MINIMIZED:   // shown minimized first, then restored
        ASSERT_NE(std::string::npos, shown) << log;
        ASSERT_NE(std::string::npos, restored) << log;
        EXPECT_LT(shown, restored) << log;
        EXPECT_EQ(std::string::npos, log.find("size 1")) << log;
        break;
    case VISIBLE_MINIMIZED:  // restored in place
        EXPECT_NE(std::string::npos, restored) << log;
        EXPECT_EQ(std::string::npos, shown) << log;
        break;
    case VISIBLE_NORMAL:     // only brought to the front
        EXPECT_EQ("", log);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(States, Restore,
                         ::testing::Values(RestoreCase{"HiddenMinimized", HIDDEN_MINIMIZED},
                                           RestoreCase{"VisibleMinimized", VISIBLE_MINIMIZED},
                                           RestoreCase{"VisibleNormal", VISIBLE_NORMAL}),
                         [](const ::testing::TestParamInfo<RestoreCase> &i) { return std::string(i.param.label); });

// Reports queued while a window is restored: its own are stale and dropped,
// those about other trayed windows are handled, not lost.
TEST_F(ZarnInProcess, RestoreDropsOnlyTheRestoredWindowsReports)
{
    TestWindow tw;
    ASSERT_TRUE(tw.Start());
    ShowWindow(tw.hwnd, SW_MINIMIZE);
    ShowWindow(tw.hwnd, SW_HIDE);
    HICON icon = LoadIcon(NULL, IDI_APPLICATION);
    ASSERT_NE(0, TrayAddIcon(NULL, tw.hwnd, icon, L"restored"));
    HWND plain = CreateWindowA("STATIC", "plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 100, 50,
                               NULL, NULL, NULL, NULL);
    ASSERT_NE(0, TrayAddIcon(NULL, plain, icon, L"other"));
    PostMessageA(main, MSG_WINDOW_MINIMIZED, (WPARAM)tw.hwnd, 0);
    PostMessageA(main, MSG_WINDOW_MINIMIZED, (WPARAM)plain, 0);

    RestoreWindow(tw.hwnd, 0);
    // The window's own thread carries the restore out; meanwhile and after,
    // its stale report (handled here or dropped) must not hide it again.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(tw.hwnd) && !IsIconic(tw.hwnd); }));
    PumpFor(0);
    SendMessageA(tw.hwnd, WM_NULL, 0, 0);   // a hide requested meanwhile has been carried out

    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, main, MSG_WINDOW_MINIMIZED, MSG_WINDOW_MINIMIZED, PM_NOREMOVE));
    EXPECT_FALSE(IsWindowVisible(plain)) << "the other window's report was handled";
    EXPECT_TRUE(IsWindowVisible(tw.hwnd));
    EXPECT_TRUE(TrayFindId(tw.hwnd) && TrayFindId(plain)) << "both stay trayed";
    TrayRemoveWindow(plain);
    DestroyWindow(plain);
    tw.proc.Kill();
}

// More windows with changes in flight than Zarn keeps slots for: while the
// overflow is pending every window counts as changing (a shown window is
// given back through the minimized state); once all is carried out, a shown
// window is left as it is again.
const int kFlood = 300;

struct FloodThread {
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE thread = nullptr;
    DWORD tid = 0;
    std::vector<HWND> windows;
    HWND probe = nullptr;
    static LONG minimized;   // the probe's WM_SIZE with SIZE_MINIMIZED

    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_SIZE && w == SIZE_MINIMIZED && GetWindowLongPtrA(h, GWLP_USERDATA))
            InterlockedIncrement(&minimized);
        return DefWindowProcA(h, m, w, l);
    }
    static DWORD WINAPI Run(LPVOID param)
    {
        FloodThread *t = (FloodThread *)param;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ZarnFloodWindow";
        RegisterClassA(&wc);
        for (int i = 0; i < kFlood; i++)
            t->windows.push_back(CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, wc.lpszClassName, "flood",
                                                 WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, NULL, NULL, wc.hInstance, NULL));
        t->probe = CreateWindowExA(WS_EX_NOACTIVATE, wc.lpszClassName, "probe", WS_OVERLAPPEDWINDOW, 300, 300, 200,
                                   100, NULL, NULL, wc.hInstance, NULL);
        SetWindowLongPtrA(t->probe, GWLP_USERDATA, 1);
        ShowWindow(t->probe, SW_SHOWNOACTIVATE);
        SetEvent(t->ready);
        WaitForSingleObject(t->release, INFINITE);   // nothing carried out until then
        MSG msg;
        while (GetMessageA(&msg, NULL, 0, 0) > 0)
            DispatchMessageA(&msg);
        for (HWND w : t->windows)
            DestroyWindow(w);
        DestroyWindow(t->probe);
        return 0;
    }
    bool Start()
    {
        thread = CreateThread(NULL, 0, Run, this, 0, &tid);
        return thread && WaitForSingleObject(ready, 60000) == WAIT_OBJECT_0 && probe;
    }
    ~FloodThread()
    {
        SetEvent(release);
        if (thread) {
            PostThreadMessageA(tid, WM_QUIT, 0, 0);
            WaitForSingleObject(thread, 60000);
            CloseHandle(thread);
        }
        CloseHandle(ready);
        CloseHandle(release);
    }
};
LONG FloodThread::minimized;

TEST_F(ZarnInProcess, ChangesBeyondTheSlotsCountOnlyWhilePending)
{
    FloodThread t;
    ASSERT_TRUE(t.Start());
    FloodThread::minimized = 0;
    for (HWND w : t.windows)
        GiveBackWindow(w);
    GiveBackWindow(t.probe);
    SetEvent(t.release);
    WaitForPendingChanges(60000);
    SendMessageA(t.probe, WM_NULL, 0, 0);   // what was queued to it is done
    EXPECT_EQ(1, FloodThread::minimized) << "given back through the minimized state while the overflow was pending";
    EXPECT_TRUE(IsWindowVisible(t.probe) && !IsIconic(t.probe));

    GiveBackWindow(t.probe);
    WaitForPendingChanges(60000);
    SendMessageA(t.probe, WM_NULL, 0, 0);
    EXPECT_EQ(1, FloodThread::minimized) << "nothing pending: a shown window is left as it is";
}

}  // namespace
