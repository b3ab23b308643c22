// A window whose program is busy while Zarn trays it and then gives it
// back: whatever order the program's thread carries out what Zarn queued
// (the minimize and hide of the tray-in, the shows of the way back), the
// window ends shown once the program wakes. With a hook (a program of Zarn's
// bitness) and without one (a 32-bit program beside the x64 Zarn that has no
// helper), given back by Zarn's exit, by the TrayIn hotkey again, or shown by
// a double-click on its icon (which keeps it trayed).
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Keep.h"
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const DWORD kBusyMs = 6000;   // long enough for Zarn to tray it and act again

enum Hooking { HOOKED, UNHOOKED };
enum Back { BY_EXIT, BY_TRAYIN, BY_DOUBLE_CLICK };

struct RaceCase {
    const char *name;
    Hooking hooking;
    Back back;
};

void PrintTo(const RaceCase &c, std::ostream *os) { *os << c.name; }

bool Answers(HWND w, DWORD ms)
{
    DWORD_PTR r;
    return SendMessageTimeoutA(w, WM_NULL, 0, 0, 0, ms, &r) != 0;
}

class Race : public ::testing::TestWithParam<RaceCase> {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    TestWindow tw;
    std::string why;

    void TearDown() override { tw.proc.Kill(); }

    // The icon whose tooltip is the title, or 0; -1 while the tray cannot be read.
    int IconId(const std::string &title) { return TrayIconIdOf(zw, title, &why); }
};

TEST_P(Race, WindowEndsShownOnceItsProgramWakes)
{
    const RaceCase &c = GetParam();
    std::string program = BinPath("testwin.exe");
    if (c.hooking == UNHOOKED) {
        if (sizeof(void *) == 4)
            GTEST_SKIP() << "the x86 Zarn hooks every program of its own 32-bit Windows";
        zarn.withHelper = false;
        program = X86BinDir() + "testwin.exe";
    }
    ASSERT_TRUE(zarn.Start());
    zw = zarn.WaitRunning();
    ASSERT_NE(nullptr, zw);

    const std::string title = std::string("Race ") + c.name;
    ASSERT_TRUE(tw.proc.Start("\"" + program + "\" \"/title=" + title + "\""));
    HWND w = tw.hwnd = WaitForProcessWindow(tw.proc.Pid(), TESTWIN_CLASS);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; }));

    // In front with the focus, then busy, then trayed by the hotkey.
    bool focused = false;
    for (int i = 0; i < 5 && !focused; i++) {
        focused = FocusWindow(w);
        PumpFor(150);
        focused = focused && GetForegroundWindow() == w;
    }
    ASSERT_TRUE(focused) << "the foreground is " << GetForegroundWindow();
    PostMessageA(w, TW_HANG, 0, kBusyMs);
    ASSERT_TRUE(WaitUntil([&] { return !Answers(w, 50); })) << "the program never got busy";
    PressKey(kTrayIn.mods, kTrayIn.vk);
    int id = 0;
    ASSERT_TRUE(WaitUntil([&] { return (id = IconId(title)) > 0; })) << "not trayed; " << why;

    // Given back while the program has carried out nothing of the tray-in.
    switch (c.back) {
    case BY_EXIT:
        PostMessageA(zw, WM_CLOSE, 0, 0);
        break;
    case BY_TRAYIN:
        PressKey(kTrayIn.mods, kTrayIn.vk);
        ASSERT_TRUE(WaitUntil([&] { return IconId(title) == 0; })) << "not untrayed; " << why;
        break;
    case BY_DOUBLE_CLICK:
        PostMessageA(zw, MSG_TRAY_WINDOW, (WPARAM)id, WM_LBUTTONDBLCLK);
        break;
    }
    ASSERT_FALSE(Answers(w, 1)) << "the program woke before the window was given back: the case "
                                   "shows nothing (a loaded machine?)";

    ASSERT_TRUE(Answers(w, kBusyMs + 20000)) << "the program never woke";
    if (c.back == BY_EXIT) {
        EXPECT_EQ(0u, zarn.proc.Wait(20000));
    } else {
        ASSERT_TRUE(FlushZarn(zw, 10000));   // Zarn has handled the reports of the wake
        ASSERT_TRUE(Answers(w, 10000));      // and the window what Zarn queued then
    }
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }))
        << "visible " << IsWindowVisible(w) << ", minimized " << IsIconic(w);
    if (c.back != BY_EXIT) {
        // Still so after anything Zarn did on the window's late reports.
        ASSERT_TRUE(FlushZarn(zw, 10000));
        ASSERT_TRUE(Answers(w, 10000));
        EXPECT_TRUE(IsWindowVisible(w) && !IsIconic(w))
            << "visible " << IsWindowVisible(w) << ", minimized " << IsIconic(w);
    }
    const bool trayed = c.back == BY_DOUBLE_CLICK;
    EXPECT_EQ(trayed, GetPropA(w, ZARN_MARK) != nullptr);
    if (c.back != BY_EXIT) {
        EXPECT_EQ(trayed ? id : 0, IconId(title)) << why;
        EXPECT_EQ(0u, zarn.Close());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Race, ::testing::Values(
    RaceCase{"HookedExit", HOOKED, BY_EXIT},
    RaceCase{"HookedTrayInAgain", HOOKED, BY_TRAYIN},
    RaceCase{"HookedDoubleClick", HOOKED, BY_DOUBLE_CLICK},
    RaceCase{"UnhookedExit", UNHOOKED, BY_EXIT},
    RaceCase{"UnhookedTrayInAgain", UNHOOKED, BY_TRAYIN},
    RaceCase{"UnhookedDoubleClick", UNHOOKED, BY_DOUBLE_CLICK}),
    [](const ::testing::TestParamInfo<RaceCase> &i) { return std::string(i.param.name); });

}  // namespace
