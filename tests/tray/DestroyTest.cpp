// Destruction reports, end to end: a trayed window whose destruction takes a
// while (its WM_DESTROY waits on another thread, answering meanwhile) loses
// its icon once it is gone, while its program runs on; and a flood of
// reports naming a window whose program is busy never holds Zarn up.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

class Destroy : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    std::string why;

    void SetUp() override
    {
        ASSERT_TRUE(zarn.Start());
        zw = zarn.WaitRunning();
        ASSERT_NE(nullptr, zw);
    }
    // 1 when an icon of Zarn's has this tooltip, 0 when none has, -1 unreadable.
    int Icon(const std::string &title)
    {
        int id = TrayIconIdOf(zw, title, &why);
        return id > 0 ? 1 : id;
    }
    void Tray(TestWindow &tw, const std::string &title)
    {
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(tw.hwnd) != 0; }));
        ASSERT_TRUE(PressHotkeyOn(tw.hwnd, kTrayIn));
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(tw.hwnd) && Icon(title) == 1; })) << why;
    }
};

struct DestroyCase {
    const char *name;
    int sendMs;   // how long WM_DESTROY waits on the other thread
};

void PrintTo(const DestroyCase &c, std::ostream *os) { *os << c.name; }

class SlowDestroy : public Destroy, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(SlowDestroy, IconGoesOnceTheWindowIsGone)
{
    const DestroyCase &c = GetParam();
    const std::string title = std::string("Slow ") + c.name;
    TestWindow tw;
    ASSERT_TRUE(tw.Start("\"/title=" + title + "\" /destroysend=" + std::to_string(c.sendMs), true));
    Tray(tw, title);

    PostMessageA(tw.hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(tw.hwnd); }, 20000));
    EXPECT_TRUE(WaitUntil([&] { return Icon(title) == 0; }, 10000)) << why;
    EXPECT_TRUE(tw.proc.Running()) << "the program ran on: its end did not take the icon";
    EXPECT_NE(std::string::npos, tw.Log().find("destroy sent")) << tw.Log();
    tw.proc.Kill();
    EXPECT_EQ(0u, zarn.Close());
}

INSTANTIATE_TEST_SUITE_P(Table, SlowDestroy, ::testing::Values(
    DestroyCase{"WaitsInDestroy", 2000},
    DestroyCase{"AnswersInDestroyAtOnce", 0}),
    [](const ::testing::TestParamInfo<DestroyCase> &i) { return std::string(i.param.name); });

std::string TitleNow(HWND w)
{
    WCHAR t[256] = L"";
    InternalGetWindowText(w, t, 256);
    char a[512] = "";
    WideCharToMultiByte(CP_ACP, 0, t, -1, a, sizeof a, NULL, NULL);
    return a;
}

// The busy program answers between chunks of work, so it never counts as
// hung; it retitles itself when all chunks are done. A hotkey pressed after
// the flood acts before that.
TEST_F(Destroy, FloodOfReportsNamingABusyWindowHoldsNoHotkeyUp)
{
    TestWindow slow, other;
    ASSERT_TRUE(slow.Start("/title=Flood"));
    ASSERT_TRUE(other.Start("/title=Other"));
    Tray(slow, "Flood");
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(other.hwnd) != 0; }));
    const bool wasTopMost = IsTopMost(other.hwnd);

    for (int i = 0; i < 6; i++)
        PostMessageA(slow.hwnd, TW_HANG, 0, 2500);
    PostMessageA(slow.hwnd, TW_SETTITLE, 1, 0);   // "Flood 1" once the chunks are done
    for (int i = 0; i < 100; i++)
        PostMessageA(zw, MSG_WINDOW_DESTROYED, (WPARAM)slow.hwnd, 0);
    ASSERT_TRUE(PressHotkeyOn(other.hwnd, kTopMost));

    ASSERT_TRUE(WaitUntil([&] { return IsTopMost(other.hwnd) != wasTopMost; }, 60000));
    EXPECT_EQ("Flood", TitleNow(slow.hwnd)) << "the hotkey acted only after the busy program was done";

    // The window is alive: it stays trayed, hidden, with its icon.
    ASSERT_TRUE(WaitUntil([&] { return TitleNow(slow.hwnd) == "Flood 1"; }, 60000));
    ASSERT_TRUE(FlushZarn(zw, 10000));
    EXPECT_FALSE(IsWindowVisible(slow.hwnd));
    EXPECT_TRUE(WaitUntil([&] { return Icon("Flood 1") == 1; })) << why;
    EXPECT_EQ(1, AskRegistered(zw, slow.hwnd));
    slow.proc.Kill();
    other.proc.Kill();
    EXPECT_EQ(0u, zarn.Close());
}

}  // namespace
