// "TaskbarCreated" against the real zarn.exe, with its requests to the
// notification area written down on their way (ShellTap): a forged one,
// with every icon still there, changes nothing; one from a notification area
// that lost Zarn's icons brings every icon back; a burst of a thousand, with
// fifty windows trayed, costs a re-add or two, not one each, and a message
// posted after the burst is handled within them; the same with Zarn's menu
// open, whose own loop then handles Zarn's messages.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"

namespace {

const DWORD kWait = 10000;

class Taskbar : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    UINT taskbarCreated = 0;
    std::vector<std::unique_ptr<TestWindow>> wins;

    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindZarnWindow()) << "another Zarn is running";
        taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
        ASSERT_TRUE(zarn.Start());
        zw = zarn.WaitWindow();
        ASSERT_NE(nullptr, zw);
        ASSERT_TRUE(WaitStartUpDone());
    }
    void TearDown() override
    {
        if (zarn.proc.Running())
            zarn.Close(kWait);
        for (auto &w : wins)
            w->proc.Kill();
    }
    // Windows trayed by the TrayIn hotkey, each with its own title.
    void TrayWindows(int n)
    {
        for (int i = 0; i < n; i++) {
            wins.push_back(std::make_unique<TestWindow>());
            ASSERT_TRUE(wins.back()->Start("\"/title=Taskbar " + std::to_string(i) + "\"")) << i;
            HWND w = wins.back()->hwnd;
            ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; }));
            ASSERT_TRUE(PressHotkeyOn(w, kTrayIn)) << i;
            ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }, kWait)) << i;
        }
        ASSERT_TRUE(FlushZarn(zw, kWait));   // the last icon follows its window's hide
    }
    // Id -> tooltip of every icon Zarn has, and how often each id is there.
    std::map<UINT, std::string> Icons(std::map<UINT, int> *counts = nullptr)
    {
        std::vector<ShellIcon> list;
        std::string why;
        EXPECT_TRUE(ReadShellIcons(zw, &list, &why)) << why;
        std::map<UINT, std::string> out;
        for (const ShellIcon &i : list) {
            out[i.id] = i.tip;
            if (counts)
                (*counts)[i.id]++;
        }
        return out;
    }
    // Every trayed window's icon there once, with its title; Zarn's own too.
    std::string EveryIconOnce()
    {
        std::map<UINT, int> counts;
        std::map<UINT, std::string> icons = Icons(&counts);
        std::string out;
        for (auto &c : counts)
            if (c.second != 1)
                out += "icon #" + std::to_string(c.first) + " there " + std::to_string(c.second) + " times; ";
        if (icons.size() != wins.size() + 1)
            out += std::to_string(icons.size()) + " icons for " + std::to_string(wins.size()) + " windows; ";
        if (icons[1] != ZARN_WINDOW_NAME)
            out += "Zarn's own tooltip '" + icons[1] + "'; ";
        std::map<std::string, int> tips;
        for (auto &i : icons)
            tips[i.second]++;
        for (auto &w : wins)
            if (tips[TitleOf(w->hwnd)] != 1)
                out += "no icon (or several) for '" + TitleOf(w->hwnd) + "'; ";
        return out;
    }
};

// The requests of one walk over the registry each end with Zarn's own icon
// (the oldest record); a flush is Zarn's own icon renewed by itself.
bool IsWalkEnd(const ShellRequest &r)
{
    return r.message == NIM_ADD && r.id == 1 && r.flags == (NIF_MESSAGE | NIF_ICON | NIF_TIP);
}
bool IsFlush(const ShellRequest &r)
{
    return r.message == NIM_MODIFY && r.id == 1 && r.flags == NIF_ICON;
}

// A program forges "TaskbarCreated" while the shell still holds every icon:
// each icon is brought up to date once (its add refused, then modified),
// nothing is asked twice, and every icon stays there once, tooltips intact.
TEST_F(Taskbar, ForgedWithIconsPresentChangesNothing)
{
    TrayWindows(3);
    std::map<UINT, std::string> before = Icons();
    ASSERT_EQ(4u, before.size());
    ShellTap tap;
    std::string why;
    ASSERT_TRUE(tap.Ready(&why)) << why;

    DWORD_PTR r;
    ASSERT_TRUE(SendMessageTimeoutA(zw, taskbarCreated, 0, 0, SMTO_NORMAL, kWait, &r));
    ASSERT_TRUE(FlushZarn(zw, kWait));
    EXPECT_EQ(before, Icons());
    EXPECT_EQ("", EveryIconOnce());

    std::map<UINT, std::vector<ShellRequest>> byId;
    for (const ShellRequest &q : tap.Requests(zw))
        if (!IsFlush(q))
            byId[q.id].push_back(q);
    ASSERT_EQ(before.size(), byId.size()) << "icons not re-added";
    for (auto &id : byId) {
        const std::vector<ShellRequest> &q = id.second;
        ASSERT_EQ(2u, q.size()) << "requests for icon #" << id.first;
        EXPECT_EQ((DWORD)NIM_ADD, q[0].message);
        EXPECT_FALSE(q[0].answer) << "the shell took a second icon #" << id.first;
        EXPECT_EQ((DWORD)NIM_MODIFY, q[1].message);
        EXPECT_EQ((UINT)(NIF_MESSAGE | NIF_ICON | NIF_TIP), q[1].flags);
        EXPECT_TRUE(q[1].answer) << "icon #" << id.first << " not brought up to date";
    }
}

// A request of the test's own about one of Zarn's icons, and the shell's
// answer. An empty NIM_MODIFY asks whether the shell holds the icon.
bool AskShell(DWORD message, HWND zarn, UINT id)
{
    NOTIFYICONDATAW nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = zarn;
    nid.uID = id;
    return Shell_NotifyIconW(message, &nid) != FALSE;
}

// A notification area that comes back without Zarn's icons, as Explorer's
// does after a restart (Wine's own cannot be restarted while programs run,
// so the icons are taken out of it instead, as a new shell would not have
// them), and says so by broadcast: every icon comes back once, with its
// tooltip and callback, and a double-click on a re-added icon restores its
// window.
TEST_F(Taskbar, EmptiedNotificationAreaGetsEveryIconBack)
{
    TrayWindows(3);
    std::vector<ShellIcon> before;
    std::string why;
    ASSERT_TRUE(ReadShellIcons(zw, &before, &why)) << why;
    ASSERT_EQ(4u, before.size());
    for (const ShellIcon &i : before) {
        ASSERT_TRUE(AskShell(NIM_MODIFY, zw, i.id)) << "icon #" << i.id;
        ASSERT_TRUE(AskShell(NIM_DELETE, zw, i.id)) << "icon #" << i.id;
        ASSERT_FALSE(AskShell(NIM_MODIFY, zw, i.id)) << "icon #" << i.id << " still there";
    }

    PostMessageA(HWND_BROADCAST, taskbarCreated, 0, 0);
    std::vector<ShellIcon> after;
    EXPECT_TRUE(WaitUntil([&] { return ReadShellIcons(zw, &after) && after.size() >= before.size(); }, kWait))
        << after.size() << " icons back";
    EXPECT_EQ("", EveryIconOnce());
    std::map<UINT, const ShellIcon *> back;
    for (const ShellIcon &i : after)
        back[i.id] = &i;
    for (const ShellIcon &i : before) {
        SCOPED_TRACE("icon #" + std::to_string(i.id));
        ASSERT_EQ(1u, back.count(i.id));
        EXPECT_EQ(i.tip, back[i.id]->tip);
        EXPECT_EQ(i.callback, back[i.id]->callback);
        EXPECT_NE(nullptr, back[i.id]->image);
    }

    HWND w = wins[1]->hwnd;
    const ShellIcon *icon = nullptr;
    for (const ShellIcon &i : after)
        if (i.tip == TitleOf(w))
            icon = &i;
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ((UINT)MSG_TRAY_WINDOW, icon->callback);
    PostMessageA(zw, icon->callback, icon->id, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }, kWait))
        << "a re-added icon does not restore its window";
}

struct BurstCase {
    const char *name;
    bool menuOpen;
};

class TaskbarBurst : public Taskbar, public ::testing::WithParamInterface<BurstCase> {};

// A thousand "TaskbarCreated" with fifty windows trayed: a message posted
// after them is handled within a re-add or two (counted as the walks the
// notification area saw before it), the whole burst costs no more, and
// every icon is there once afterwards.
TEST_P(TaskbarBurst, CostsAReAddOrTwo)
{
    const int kWindows = 50, kBroadcasts = 1000;
    TrayWindows(kWindows);
    ASSERT_EQ("", EveryIconOnce());
    HWND menu = nullptr;
    if (GetParam().menuOpen) {
        PostMessageA(zw, MSG_TRAY_MAIN, 1, WM_RBUTTONUP);
        ASSERT_TRUE(WaitUntil([&] { return (menu = FindProcessWindow(zarn.proc.Pid(), "#32768", true)) != nullptr; },
                              kWait)) << "no menu";
    }
    ShellTap tap;
    std::string why;
    ASSERT_TRUE(tap.Ready(&why)) << why;

    for (int i = 0; i < kBroadcasts; i++)
        ASSERT_TRUE(PostMessageA(zw, taskbarCreated, 0, 0));
    PostMessageA(zw, MSG_ICON_CHANGED, (WPARAM)zw, 0);   // the message posted after them

    // Walks and the flush in the order the notification area saw them.
    auto walksBeforeFlush = [&](int *walks) {
        *walks = 0;
        for (const ShellRequest &q : tap.Requests(zw)) {
            if (IsFlush(q))
                return true;
            *walks += IsWalkEnd(q);
        }
        return false;
    };
    // Decided by the order of events: the wait ends at the flush, or as
    // soon as the walks show that the burst costs more.
    int walks = 0;
    WaitUntil([&] { return walksBeforeFlush(&walks) || walks > 2; }, 600000);
    ASSERT_TRUE(walksBeforeFlush(&walks) && walks <= 2)
        << walks << " re-adds before the message posted after the burst was handled";

    // A second flush: everything of the burst is handled before it.
    PostMessageA(zw, MSG_ICON_CHANGED, (WPARAM)zw, 0);
    int flushes = 0, total = 0;
    WaitUntil([&] {
        flushes = total = 0;
        for (const ShellRequest &q : tap.Requests(zw)) {
            flushes += IsFlush(q);
            total += IsWalkEnd(q) && flushes < 2;
        }
        return flushes >= 2 || total > 2;
    }, 600000);
    EXPECT_EQ(2, flushes);
    EXPECT_LE(total, 2) << "re-adds for the whole burst";
    EXPECT_GE(total, 1) << "the burst brought no re-add";

    if (menu) {
        EXPECT_TRUE(IsWindowVisible(menu)) << "the menu closed";
        PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        EXPECT_TRUE(WaitUntil([&] { return FindProcessWindow(zarn.proc.Pid(), "#32768", true) == nullptr; }, kWait));
    }
    EXPECT_EQ("", EveryIconOnce());
}

INSTANTIATE_TEST_SUITE_P(Cases, TaskbarBurst,
                         ::testing::Values(BurstCase{"Idle", false}, BurstCase{"MenuOpen", true}),
                         [](const ::testing::TestParamInfo<BurstCase> &i) { return std::string(i.param.name); });

}  // namespace
