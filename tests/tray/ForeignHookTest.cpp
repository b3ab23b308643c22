// Another program calls ZarnDLL's StartHook with its own window, for its
// own thread and for the thread of a window Zarn has trayed, after Zarn:
// Zarn still hides that window when it is minimized and drops its icon
// when it closes, and the other program gets reports of its own. Both
// kinds of program where the build runs them (the 64-bit Zarn hooks a
// 32-bit one through its helper, with the x86 ZarnDLL.DLL beside it).
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const int kFirstTrayedId = 2;
const bool kX64 = sizeof(void *) == 8;

struct Kind {
    const char *name;
    bool is32;   // a 32-bit program under the 64-bit Zarn
};

void PrintTo(const Kind &k, std::ostream *os) { *os << k.name; }

class ForeignHook : public ::testing::TestWithParam<Kind> {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    std::string why;

    void SetUp() override
    {
        ASSERT_TRUE(zarn.Start());
        zw = zarn.WaitRunning();
        ASSERT_NE(nullptr, zw);
        if (GetParam().is32) {
            ASSERT_TRUE(zarn.HasHelper()) << "build the x86 preset too";
        }
    }
    // 1 when an icon of Zarn's has this tooltip, 0 when none has, -1 unreadable.
    int Icon(const std::string &title)
    {
        int id = TrayIconIdOf(zw, title, &why);
        return id > 0 ? 1 : id;
    }
    // The test window of this kind, started with options.
    void Open(TestWindow &tw, const std::string &options)
    {
        std::string dir = GetParam().is32 ? X86BinDir() : BinDir();
        ASSERT_TRUE(tw.proc.Start("\"" + dir + "testwin.exe\" " + options));
        tw.hwnd = WaitForProcessWindow(tw.proc.Pid(), TESTWIN_CLASS);
        ASSERT_NE(nullptr, tw.hwnd);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(tw.hwnd) != 0; }));
    }
    DWORD_PTR Ask(HWND w, UINT msg, WPARAM wParam)
    {
        DWORD_PTR r = 0;
        EXPECT_TRUE(SendMessageTimeoutA(w, msg, wParam, 0, SMTO_ABORTIFHUNG, 5000, &r));
        return r;
    }
    void ShowByIcon(HWND w)
    {
        PostMessageA(zw, MSG_TRAY_WINDOW, kFirstTrayedId, WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }));
    }
};

TEST_P(ForeignHook, ZarnStillHidesOnMinimizeAndDropsTheIconOnClose)
{
    const std::string title = std::string("Foreign ") + GetParam().name;
    TestWindow tw;   // stays after its window is gone: only a hook report takes the icon
    Open(tw, "\"/title=" + title + "\" /destroysend=1");
    ASSERT_TRUE(PressHotkeyOn(tw.hwnd, kTrayIn));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(tw.hwnd) && Icon(title) == 1; })) << why;

    // The same ZarnDLL.DLL file as Zarn's (or its helper's): one shared section.
    TestWindow other;
    Open(other, "\"/hookdll=" + zarn.dir + (GetParam().is32 && kX64 ? "x86\\" : "") + "ZarnDLL.DLL\"");
    ASSERT_NE(0u, Ask(other.hwnd, TW_STARTHOOK, GetWindowThreadProcessId(other.hwnd, NULL)));
    ASSERT_NE(0u, Ask(other.hwnd, TW_STARTHOOK, GetWindowThreadProcessId(tw.hwnd, NULL)));

    ShowByIcon(tw.hwnd);
    PostMessageA(tw.hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(tw.hwnd); })) << "minimized, but Zarn was not told";
    EXPECT_TRUE(WaitUntil([&] { return Ask(other.hwnd, TW_REPORTS, 0) > 0; })) << "the other caller's hook reported nothing";

    ShowByIcon(tw.hwnd);
    PostMessageA(tw.hwnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(tw.hwnd); }));
    EXPECT_TRUE(WaitUntil([&] { return Icon(title) == 0; })) << "the icon of a closed window stayed " << why;
    EXPECT_TRUE(tw.proc.Running()) << "the program ended: its end, not the hook, took the icon";
    tw.proc.Kill();
    other.proc.Kill();
    EXPECT_EQ(0u, zarn.Close());
}

// The x86 build runs 32-bit programs only, hooked by Zarn itself.
std::vector<Kind> Kinds()
{
    if (!kX64)
        return {Kind{"Program32", false}};
    return {Kind{"Program64", false}, Kind{"Program32", true}};
}

INSTANTIATE_TEST_SUITE_P(Programs, ForeignHook, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind> &i) { return std::string(i.param.name); });

}  // namespace
