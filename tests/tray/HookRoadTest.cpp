// The hook road end to end: a window of another program, registered through
// TrayAddIcon, reported on by ZarnDLL inside that program, handled by
// Zarn's real window procedure.
#include <gtest/gtest.h>
#include <windows.h>
#include "InProcess.h"
#include "Main.h"
#include "Registry.h"
#include "Support.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

// Runs Zarn inside the test process and registers another program's window with it through
// TrayAddIcon; the first id given out is 2. Setup clears the recorded shell calls, so each test
// sees only what its own step caused. Each test acts on the window and waits for Zarn's reaction:
// the window hidden on minimize, a NIM_MODIFY for a new title or icon, a NIM_DELETE when it is
// destroyed.
class HookRoad : public ZarnInProcess {
protected:
    TestWindow tw;
    int id = 0;
    void SetUp() override
    {
        ZarnInProcess::SetUp();
        ASSERT_TRUE(tw.Start());
        id = TrayAddIcon(NULL, tw.hwnd, GetWindowSmallIcon(tw.hwnd), L"test window");
        ASSERT_EQ(2, id);
        // Drops setup's NIM_ADD, so mods[0] and del[0] below are the first calls after the test's
        // own step.
        g_notify.Clear();
    }
    void TearDown() override
    {
        tw.proc.Kill();
        ZarnInProcess::TearDown();
    }
};

TEST_F(HookRoad, MinimizingHidesTheWindow)
{
    ShowWindow(tw.hwnd, SW_MINIMIZE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(tw.hwnd); }));
    // The window is hidden, yet its record keeps the same id.
    EXPECT_EQ(id, TrayFindId(tw.hwnd));
    // Shown again by a double-click, minimized again: straight back to hidden.
    SendMessageA(main, MSG_TRAY_WINDOW, id, WM_LBUTTONDBLCLK);
    // The window must be restored, not just visible, so the next minimize is a real one.
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(tw.hwnd) && !IsIconic(tw.hwnd); }));
    ShowWindow(tw.hwnd, SW_MINIMIZE);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(tw.hwnd); }));
}

TEST_F(HookRoad, TitleChangeUpdatesTheTooltip)
{
    SendMessageA(tw.hwnd, TW_SETTITLE, 42, 0);
    ASSERT_TRUE(WaitUntil([&] { return !g_notify.Of(NIM_MODIFY).empty(); }));
    auto mods = g_notify.Of(NIM_MODIFY);
    EXPECT_EQ((UINT)id, mods[0].data.uID);
    EXPECT_EQ((UINT)NIF_TIP, mods[0].data.uFlags);
    // TW_SETTITLE with 42 gives the program the title "Zarn Test Window 42", and the tooltip
    // follows it.
    EXPECT_EQ("Zarn Test Window 42", mods[0].tip());
}

TEST_F(HookRoad, NewSmallIconUpdatesTheIcon)
{
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !g_notify.Of(NIM_MODIFY).empty(); }));
    auto mods = g_notify.Of(NIM_MODIFY);
    EXPECT_EQ((UINT)id, mods[0].data.uID);
    EXPECT_EQ((UINT)NIF_ICON, mods[0].data.uFlags);
    EXPECT_NE(nullptr, mods[0].data.hIcon);
}

TEST_F(HookRoad, DestructionDropsTheRecordAndIcon)
{
    PostMessageA(tw.hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return TrayFindId(tw.hwnd) == 0; }));
    auto del = g_notify.Of(NIM_DELETE);
    ASSERT_EQ(1u, del.size());
    EXPECT_EQ((UINT)id, del[0].data.uID);
    // After the window's record is dropped, one other record remains.
    EXPECT_EQ(1, TrayListCount());
}

}  // namespace
