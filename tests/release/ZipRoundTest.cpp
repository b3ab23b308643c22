// One tray round from a folder a shipped zip was unpacked into (named by
// ZARN_UNPACKED; scripts/zip-round.sh unpacks it and afterwards checks that
// nothing in it changed): the zarn.ini there binds TrayIn, TrayIn hides a
// window with its icon, a double-click on the icon brings it back, and Zarn
// ends with 0 and gives it back.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"

namespace {

const DWORD kWait = 10000;

std::string Unpacked()
{
    char dir[MAX_PATH] = "";
    DWORD n = GetEnvironmentVariableA("ZARN_UNPACKED", dir, sizeof dir);
    std::string s = n && n < sizeof dir ? std::string(dir, n) : "";
    if (!s.empty() && s.back() != '\\')
        s += '\\';
    return s;
}

// False also when the read fails (why then says why; else it is empty).
bool HasIcon(HWND zw, UINT id, std::string *why)
{
    std::vector<ShellIcon> icons;
    why->clear();
    if (!ReadShellIcons(zw, &icons, why))
        return false;
    for (const ShellIcon &i : icons)
        if (i.id == id)
            return true;
    return false;
}

TEST(ShippedZip, TrayRoundFromTheUnpackedFolder)
{
    std::string dir = Unpacked();
    ASSERT_FALSE(dir.empty()) << "ZARN_UNPACKED names no folder (run through scripts/zip-round.sh)";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dir + "zarn.exe").c_str())) << dir;
    char key[64] = "";
    GetPrivateProfileStringA("KeyBind", "TrayIn", "", key, sizeof key, (dir + "zarn.ini").c_str());
    ASSERT_STREQ("<Alt><Ctrl><F3>", key) << "the shipped zarn.ini binds TrayIn to other keys than this round presses";
    ASSERT_EQ(nullptr, FindZarnWindow()) << "another Zarn is running";

    Process zarn;
    ASSERT_TRUE(zarn.Start("\"" + dir + "zarn.exe\"", dir.c_str()));
    HWND zw = WaitForProcessWindow(zarn.Pid(), ZARN_CLASS_NAME, 30000);
    ASSERT_NE(nullptr, zw);
    ASSERT_EQ(0u, WaitForInputIdle(zarn.pi.hProcess, 30000));
    std::string why;
    ASSERT_TRUE(WaitUntil([&] { return HasIcon(zw, 1, &why); }, kWait)) << why;

    TestWindow t;
    ASSERT_TRUE(t.Start("/title=Shipped"));
    ASSERT_TRUE(PressHotkeyOn(t.hwnd, kTrayIn));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(t.hwnd); }, kWait)) << "TrayIn did not hide the window";
    EXPECT_TRUE(WaitUntil([&] { return HasIcon(zw, 2, &why); }, kWait)) << "no icon for it " << why;

    PostMessageA(zw, MSG_TRAY_WINDOW, 2, WM_LBUTTONDBLCLK);   // as the shell reports a double-click
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(t.hwnd) && !IsIconic(t.hwnd); }, kWait))
        << "the double-click did not bring it back";

    ASSERT_TRUE(PressHotkeyOn(t.hwnd, kTrayIn));   // out of the tray again: its icon goes
    EXPECT_TRUE(WaitUntil([&] { return !HasIcon(zw, 2, &why) && why.empty(); }, kWait)) << why;
    ASSERT_TRUE(PressHotkeyOn(t.hwnd, kTrayIn));   // and in once more, for the exit to give back
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(t.hwnd); }, kWait));

    PostMessageA(zw, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, zarn.Wait(kWait)) << "Zarn did not end with 0";
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(t.hwnd) != 0; }, kWait)) << "not given back at the exit";
}

}  // namespace
