// Wide text end to end with a real zarn.exe: a window whose title lies
// outside the ANSI code page is trayed by the TrayIn hotkey and its icon in
// the notification area carries the whole title; a title too long for a
// tooltip is cut between whole characters.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "WideWindows.h"
#include "ZarnMsg.h"

namespace {

class WideE2E : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    void StartZarn(const std::string &args = "")
    {
        ASSERT_TRUE(zarn.Start(args));
        zw = zarn.WaitWindow();
        ASSERT_NE(nullptr, zw);
        WaitForInputIdle(zarn.proc.pi.hProcess, 10000);
    }
    // The icons of Zarn's window by id; a blind probe fails the test.
    bool Icons(std::vector<ShellIcon> *icons)
    {
        std::string why;
        bool ok = ReadShellIcons(zw, icons, &why);
        EXPECT_TRUE(ok) << why;
        return ok;
    }
    std::wstring TipOf(UINT id)
    {
        std::vector<ShellIcon> icons;
        if (Icons(&icons))
            for (auto &i : icons)
                if (i.id == id)
                    return i.wtip;
        return L"<no icon>";
    }
    void TearDown() override
    {
        if (zarn.proc.Running()) {
            EXPECT_EQ(0u, zarn.Close());
        }
    }
};

TEST_F(WideE2E, TrayedWindowShowsItsWholeTitleInTheTooltip)
{
    StartZarn();
    WideWindows threads;
    HWND w = threads.Make(kCafe);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(PressHotkeyOn(w, kTrayIn));
    EXPECT_TRUE(WaitUntil([&] { return TipOf(2) == kCafe; })) << Narrow(TipOf(2));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }));

    // A new title of 200 emoji, reported by the hook: 31 of them, whole.
    std::wstring longTitle = Emoji(200);
    threads.Retitle(w, longTitle);
    EXPECT_TRUE(WaitUntil([&] { return TipOf(2) == longTitle.substr(0, 62); })) << Narrow(TipOf(2));
    EXPECT_TRUE(WholeCharacters(TipOf(2)));
    EXPECT_EQ(0u, zarn.Close());
}

}  // namespace
