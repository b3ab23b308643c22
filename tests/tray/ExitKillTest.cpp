// Zarn's exit cut short: Zarn killed at several points of its way out
// (after the first window's mark has gone, after half of them, after all)
// loses no window. Once a new Zarn has started, every window is shown, or
// hidden and trayed again with its icon; none is hidden without one.
#include <gtest/gtest.h>
#include <windows.h>
#include <memory>
#include <string>
#include <vector>
#include "Keep.h"
#include "Support.h"
#include "TrayProbe.h"
#include "testwin.h"

namespace {

const int kWindows = 16;

struct KillCase {
    const char *name;
    int unmarked;   // Zarn is killed once this many windows have lost the mark
};

void PrintTo(const KillCase &c, std::ostream *os) { *os << c.name; }

bool Marked(HWND w) { return GetPropA(w, ZARN_MARK) != nullptr; }

class ExitKill : public ::testing::TestWithParam<KillCase> {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    std::vector<std::unique_ptr<TestWindow>> wins;
    std::string why;

    void TearDown() override
    {
        for (auto &w : wins)
            w->proc.Kill();
    }
    bool StartZarn(bool again)
    {
        if (!(again ? zarn.Restart() : zarn.Start()))
            return false;
        zw = zarn.WaitRunning(60000);
        return zw != nullptr;
    }
    // Titles of the icons Zarn's window owns; false while the tray cannot be read.
    bool IconTitles(std::vector<std::string> *titles)
    {
        std::vector<ShellIcon> list;
        if (!ReadShellIcons(zw, &list, &why))
            return false;
        titles->clear();
        for (const ShellIcon &i : list)
            if (i.id != 1)
                titles->push_back(i.tip);
        return true;
    }
    bool HasIcon(const std::string &title)
    {
        std::vector<std::string> titles;
        if (!IconTitles(&titles))
            return false;
        for (const std::string &t : titles)
            if (t == title)
                return true;
        return false;
    }
};

TEST_P(ExitKill, NoWindowIsLeftHiddenWithoutItsIcon)
{
    ASSERT_TRUE(StartZarn(false));
    std::vector<HWND> ws;
    for (int i = 0; i < kWindows; i++) {
        wins.push_back(std::make_unique<TestWindow>());
        ASSERT_TRUE(wins.back()->Start("\"/title=Exit " + std::to_string(i) + "\""));
        ws.push_back(wins.back()->hwnd);
    }
    for (int i = 0; i < kWindows; i++) {
        HWND w = ws[i];
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; }));
        ASSERT_TRUE(PressHotkeyOn(w, kTrayIn)) << "could not focus window " << i;
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(w) && Marked(w); })) << "window " << i;
    }
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<std::string> t;
        return IconTitles(&t) && (int)t.size() == kWindows;
    })) << why;

    // Killed the moment the given number of windows has lost the mark.
    const int wanted = GetParam().unmarked;
    PostMessageA(zw, WM_CLOSE, 0, 0);
    int unmarked = 0;
    bool reached = Poll([&] {
        unmarked = 0;
        for (HWND w : ws)
            unmarked += !Marked(w);
        return unmarked >= wanted;
    }, 30000);
    zarn.proc.Kill();
    ASSERT_TRUE(reached) << unmarked << " windows unmarked";

    ASSERT_TRUE(StartZarn(true));
    for (int i = 0; i < kWindows; i++) {
        HWND w = ws[i];
        const std::string title = "Exit " + std::to_string(i);
        bool settled = WaitUntil([&] {
            return (IsWindowVisible(w) && !IsIconic(w)) || (!IsWindowVisible(w) && Marked(w) && HasIcon(title));
        }, 15000);
        EXPECT_TRUE(settled) << title << ": visible " << IsWindowVisible(w) << ", minimized " << IsIconic(w)
                             << ", marked " << Marked(w) << ", icon " << HasIcon(title) << "; " << why;
    }
    // Both kinds of window are asked for the same way: the new Zarn holds an
    // icon exactly for the windows it took back.
    std::vector<std::string> titles;
    ASSERT_TRUE(IconTitles(&titles)) << why;
    int marked = 0;
    for (HWND w : ws)
        marked += Marked(w);
    EXPECT_EQ(marked, (int)titles.size());
    EXPECT_EQ(0u, zarn.Close());
    for (HWND w : ws)
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w) && !Marked(w); }));
}

INSTANTIATE_TEST_SUITE_P(Points, ExitKill, ::testing::Values(
    KillCase{"AfterTheFirst", 1},
    KillCase{"AfterHalf", kWindows / 2},
    KillCase{"AfterAll", kWindows}),
    [](const ::testing::TestParamInfo<KillCase> &i) { return std::string(i.param.name); });

}  // namespace
