// The tray registry and the notification requests it sends, field by field.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "Actions.h"
#include "InProcess.h"
#include "Keep.h"
#include "Main.h"
#include "Registry.h"
#include "Support.h"
#include "TrayTestUtil.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

class Registry : public ZarnInProcess {
protected:
    std::vector<HWND> own;
    HWND Add(const std::string &title, int *id = nullptr)
    {
        HWND w = MakeWindow(title);
        own.push_back(w);
        int got = TrayAddIcon(NULL, w, GetWindowSmallIcon(w), Wide(title).c_str());
        if (id)
            *id = got;
        return w;
    }
    const TrayEntry *Entry(HWND w)
    {
        for (const TrayEntry *e = TrayListHead(); e; e = e->next)
            if (e->window == w)
                return e;
        return nullptr;
    }
    std::vector<int> Ids()
    {
        std::vector<int> ids;
        for (const TrayEntry *e = TrayListHead(); e; e = e->next)
            ids.push_back(e->id);
        return ids;
    }
    void TearDown() override
    {
        ZarnInProcess::TearDown();
        for (HWND w : own)
            DestroyWindow(w);
    }
};

TEST_F(Registry, FirstIconIsZarnsOwn)
{
    ASSERT_EQ(1u, g_notify.calls.size());
    const NotifyCall &c = g_notify.calls[0];
    EXPECT_EQ((DWORD)NIM_ADD, c.message);
    EXPECT_EQ((DWORD)NOTIFYICONDATAW_V1_SIZE, c.cbSize);
    EXPECT_EQ(main, c.data.hWnd);
    EXPECT_EQ(1u, c.data.uID);
    EXPECT_EQ((UINT)(NIF_MESSAGE | NIF_ICON | NIF_TIP), c.data.uFlags);
    EXPECT_EQ((UINT)MSG_TRAY_MAIN, c.data.uCallbackMessage);
    EXPECT_EQ(GetSmallIcon(), c.data.hIcon);
    EXPECT_NE(nullptr, c.data.hIcon);
    EXPECT_EQ("Zarn", c.tip());
    ASSERT_NE(nullptr, Entry(main));
    EXPECT_EQ(1, Entry(main)->id);
    EXPECT_EQ(nullptr, Entry(main)->hook);
    EXPECT_EQ(1, TrayListCount());
}

TEST_F(Registry, AddSendsTheWholeRequestAndHooksOnce)
{
    g_notify.Clear();
    int id = 0;
    HWND w = Add("first window", &id);
    EXPECT_EQ(2, id);
    ASSERT_EQ(1u, g_notify.calls.size());
    const NotifyCall &c = g_notify.calls[0];
    EXPECT_EQ((DWORD)NIM_ADD, c.message);
    EXPECT_EQ((DWORD)NOTIFYICONDATAW_V1_SIZE, c.cbSize);
    EXPECT_EQ(main, c.data.hWnd);
    EXPECT_EQ(2u, c.data.uID);
    EXPECT_EQ(7u, c.data.uFlags);
    EXPECT_EQ((UINT)MSG_TRAY_WINDOW, c.data.uCallbackMessage);
    EXPECT_EQ(GetWindowSmallIcon(w), c.data.hIcon);
    EXPECT_EQ("first window", c.tip());
    HGLOBAL hook = Entry(w)->hook;
    EXPECT_NE(nullptr, hook);

    // Again: same id, nothing sent, no second hook.
    EXPECT_EQ(2, TrayAddIcon(NULL, w, NULL, L"other"));
    EXPECT_EQ(1u, g_notify.calls.size());
    EXPECT_EQ(hook, Entry(w)->hook);
    EXPECT_EQ(2, TrayListCount());
}

TEST_F(Registry, LowestFreeIdIsReused)
{
    int a, b, c, d;
    Add("a", &a);
    HWND wb = Add("b", &b);
    Add("c", &c);
    EXPECT_EQ((std::vector<int>{2, 3, 4}), (std::vector<int>{a, b, c}));
    TrayRemoveWindow(wb);
    Add("d", &d);
    EXPECT_EQ(3, d);
    EXPECT_EQ((std::vector<int>{3, 4, 2, 1}), Ids());   // newest first
}

TEST_F(Registry, FullRegistryRefusesWithoutRecordHookOrIcon)
{
    for (int i = 2; i <= 254; i++) {
        int id = 0;
        Add("w" + std::to_string(i), &id);
        ASSERT_EQ(i, id);
    }
    size_t calls = g_notify.calls.size();
    HWND extra = MakeWindow("one too many");
    own.push_back(extra);
    EXPECT_EQ(0, TrayAddIcon(NULL, extra, GetWindowSmallIcon(extra), L"x"));
    EXPECT_EQ(calls, g_notify.calls.size());
    EXPECT_EQ(nullptr, Entry(extra));
    EXPECT_EQ(254, TrayListCount());
}

// A TrayIn the shell refuses gives the window back (shown, not minimized)
// and leaves nothing of Zarn's on it: no record, no hook (its minimize goes
// unreported), no mark, so a later minimize leaves it shown. The next TrayIn, accepted, trays it
// with its icon (and there the same probe sees the hook's report).
TEST_F(Registry, RefusedTrayInLeavesNoRecordHookOrMark)
{
    TestWindow tw;
    ASSERT_TRUE(tw.Start());
    HWND w = tw.hwnd;
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; }));
    // Minimized as by its user; true when its hook reported it. Zarn has
    // handled the report, and the window carried out what Zarn queued to
    // it, when this returns.
    auto minimize = [&] {
        ShowWindow(w, SW_MINIMIZE);
        bool reported = false;
        MSG m;
        while (PeekMessageA(&m, main, MSG_WINDOW_MINIMIZED, MSG_WINDOW_MINIMIZED, PM_REMOVE)) {
            reported = reported || (HWND)m.wParam == w;
            DispatchMessageA(&m);
        }
        DWORD_PTR r;
        SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &r);
        return reported;
    };

    g_notify.refuseAll = 1;
    EXPECT_EQ(0, TrayInWindow(w));
    g_notify.refuseAll = 0;
    EXPECT_EQ(0, TrayFindId(w)) << "a record";
    EXPECT_EQ(nullptr, Entry(w));
    EXPECT_FALSE(GetPropA(w, ZARN_MARK)) << "a mark";
    WaitForPendingChanges(10000);
    EXPECT_TRUE(IsWindowVisible(w) && !IsIconic(w)) << "not given back";
    EXPECT_FALSE(minimize()) << "its hook still reports";
    EXPECT_TRUE(IsWindowVisible(w)) << "hidden by a later minimize, with no icon";

    ShowWindow(w, SW_RESTORE);
    g_notify.Clear();
    int id = TrayInWindow(w) ? TrayFindId(w) : 0;
    ASSERT_EQ(2, id);
    auto adds = g_notify.Of(NIM_ADD);
    ASSERT_EQ(1u, adds.size()) << "no icon";
    EXPECT_EQ(2u, adds[0].data.uID);
    EXPECT_TRUE(GetPropA(w, ZARN_MARK));
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }));
    TrayRestoreById(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }));
    EXPECT_TRUE(minimize()) << "the probe does not see a hooked window's report";
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }));
    tw.proc.Kill();
}

TEST_F(Registry, RemovingZarnsOwnIconRestoresEveryWindowNewestFirst)
{
    std::vector<HWND> ws;
    for (int i = 0; i < 3; i++) {
        HWND w = Add("t" + std::to_string(i));
        ShowWindow(w, SW_HIDE);
        ws.push_back(w);
    }
    g_notify.Clear();
    TrayRemoveWindow(main);
    std::vector<int> deleted;
    for (auto &c : g_notify.Of(NIM_DELETE))
        deleted.push_back((int)c.data.uID);
    EXPECT_EQ((std::vector<int>{1, 4, 3, 2}), deleted);
    EXPECT_EQ(0, TrayListCount());
    EXPECT_EQ(nullptr, TrayListHead());
    for (HWND w : ws)
        EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(Registry, DestroyedWindowLookupDropsRecordAndIcon)
{
    int id = 0;
    HWND w = Add("short-lived", &id);
    DestroyWindow(w);     // its destruction report is still queued
    g_notify.Clear();
    EXPECT_EQ(nullptr, TrayFindWindow(id));
    auto del = g_notify.Of(NIM_DELETE);
    ASSERT_EQ(1u, del.size());
    EXPECT_EQ((UINT)id, del[0].data.uID);
    EXPECT_EQ(main, del[0].data.hWnd);
    EXPECT_EQ(0u, del[0].data.uFlags);
    EXPECT_EQ(0, TrayFindId(w));
    EXPECT_EQ(nullptr, TrayFindWindow(id));   // and a second time: nothing more
    EXPECT_EQ(1u, g_notify.Of(NIM_DELETE).size());
}

TEST_F(Registry, TaskbarCreatedReAddsAllWithCurrentIconsAndTitles)
{
    HWND w = Add("old title");
    SetWindowTextA(w, "new title that is rather long, longer than any tooltip can hold, really");
    PumpFor(50);   // the title report of the hook goes by first
    g_notify.Clear();
    SendMessageA(main, GetTaskbarCreatedMessage(), 0, 0);
    MSG m;   // the re-add it asked for
    while (PeekMessageA(&m, main, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
    auto adds = g_notify.Of(NIM_ADD);
    ASSERT_EQ(2u, adds.size());
    EXPECT_EQ(2u, adds[0].data.uID);   // walk from the head: newest first
    EXPECT_EQ((UINT)MSG_TRAY_WINDOW, adds[0].data.uCallbackMessage);
    EXPECT_EQ(7u, adds[0].data.uFlags);
    EXPECT_EQ(GetWindowSmallIcon(w), adds[0].data.hIcon);
    EXPECT_EQ(std::string("new title that is rather long, longer than any tooltip can hold, really").substr(0, 63),
              adds[0].tip());
    EXPECT_EQ(1u, adds[1].data.uID);
    EXPECT_EQ((UINT)MSG_TRAY_MAIN, adds[1].data.uCallbackMessage);
    EXPECT_EQ("Zarn", adds[1].tip());
    EXPECT_EQ(GetSmallIcon(), adds[1].data.hIcon);
}

// The shell may still hold the icons (a "TaskbarCreated" from a program,
// not a new taskbar): a refused add is followed by a modify with the same
// request, once; a shell that refuses everything still ends the walk.
TEST_F(Registry, ReAddBringsAnIconTheShellStillHoldsUpToDate)
{
    Add("a");
    Add("b");
    for (int refuseAll = 0; refuseAll < 2; refuseAll++) {
        g_notify.Clear();
        g_notify.refuseAdds = 1;
        g_notify.refuseAll = refuseAll;
        TrayReAddAll();
        g_notify.refuseAdds = g_notify.refuseAll = 0;
        std::vector<std::pair<DWORD, int>> seen;
        for (auto &c : g_notify.calls)
            seen.push_back({c.message, (int)c.data.uID});
        EXPECT_EQ((std::vector<std::pair<DWORD, int>>{{NIM_ADD, 3}, {NIM_MODIFY, 3}, {NIM_ADD, 2}, {NIM_MODIFY, 2},
                                                       {NIM_ADD, 1}, {NIM_MODIFY, 1}}),
                  seen);
        for (size_t i = 0; i + 1 < g_notify.calls.size(); i += 2) {
            const NOTIFYICONDATAW &add = g_notify.calls[i].data, &mod = g_notify.calls[i + 1].data;
            EXPECT_EQ(7u, mod.uFlags);
            EXPECT_EQ(add.uCallbackMessage, mod.uCallbackMessage);
            EXPECT_EQ(add.hIcon, mod.hIcon);
            EXPECT_EQ(g_notify.calls[i].wtip(), g_notify.calls[i + 1].wtip());
        }
    }
}

// A burst of "TaskbarCreated" costs one walk however many come: posted ones
// before a message posted after them (Zarn's own icon renewed, as a flush),
// and sent ones while a walk runs ask for one more walk, not one each.
TEST_F(Registry, TaskbarCreatedBurstCostsOneWalk)
{
    for (int i = 0; i < 3; i++)
        Add("w" + std::to_string(i));
    const UINT taskbarCreated = GetTaskbarCreatedMessage();
    ASSERT_NE(0u, taskbarCreated);
    auto walks = [&](size_t upTo) {   // each walk adds Zarn's own icon once, last
        int n = 0;
        for (size_t i = 0; i < upTo && i < g_notify.calls.size(); i++)
            n += g_notify.calls[i].message == NIM_ADD && g_notify.calls[i].data.uID == 1;
        return n;
    };
    auto drain = [&] {
        MSG m;
        while (PeekMessageA(&m, main, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
    };

    g_notify.Clear();
    for (int i = 0; i < 1000; i++)
        ASSERT_TRUE(PostMessageA(main, taskbarCreated, 0, 0));
    PostMessageA(main, MSG_ICON_CHANGED, (WPARAM)main, 0);
    drain();
    size_t flushed = g_notify.calls.size();
    for (size_t i = 0; i < g_notify.calls.size(); i++)
        if (g_notify.calls[i].message == NIM_MODIFY && g_notify.calls[i].data.uFlags == NIF_ICON) {
            flushed = i;
            break;
        }
    ASSERT_LT(flushed, g_notify.calls.size()) << "the message posted after the burst was not handled";
    EXPECT_LE(walks(flushed), 1) << "walks before the message posted after the burst";
    EXPECT_EQ(1, walks(g_notify.calls.size())) << "walks for the burst";
    EXPECT_EQ(4u, g_notify.Of(NIM_ADD).size()) << "every record once";

    g_notify.Clear();
    int sent = 0;
    bool armed = true;
    g_notify.during = [&](const NotifyCall &c) {
        if (c.message != NIM_ADD || !armed)
            return;
        armed = false;
        for (; sent < 1000; sent++)
            SendMessageA(main, taskbarCreated, 0, 0);
    };
    PostMessageA(main, taskbarCreated, 0, 0);
    drain();
    g_notify.during = nullptr;
    EXPECT_EQ(1000, sent);
    EXPECT_EQ(2, walks(g_notify.calls.size())) << "walks for a burst sent while one ran";
    EXPECT_EQ(8u, g_notify.Of(NIM_ADD).size());
}

TEST_F(Registry, SetTipCutsAt63Characters)
{
    HWND w = Add("w");
    g_notify.Clear();
    std::string text(100, 'x');
    text[62] = 'L';
    TraySetTip(w, Wide(text).c_str());
    ASSERT_EQ(1u, g_notify.calls.size());
    const NotifyCall &c = g_notify.calls[0];
    EXPECT_EQ((DWORD)NIM_MODIFY, c.message);
    EXPECT_EQ((UINT)NIF_TIP, c.data.uFlags);
    EXPECT_EQ(0u, c.data.uCallbackMessage);
    EXPECT_EQ(nullptr, c.data.hIcon);
    EXPECT_EQ(text.substr(0, 63), c.tip());

    HWND stranger = MakeWindow("not trayed");
    own.push_back(stranger);
    TraySetTip(stranger, L"x");
    TraySetIcon(stranger, NULL);
    EXPECT_EQ(1u, g_notify.calls.size());
}

TEST_F(Registry, SetIconWithNullFallsBackToTheWindowsIcon)
{
    HWND w = Add("w");
    g_notify.Clear();
    HICON explicitIcon = LoadIconA(NULL, (LPCSTR)IDI_WARNING);
    TraySetIcon(w, explicitIcon);
    TraySetIcon(w, NULL);
    auto mods = g_notify.Of(NIM_MODIFY);
    ASSERT_EQ(2u, mods.size());
    EXPECT_EQ((UINT)NIF_ICON, mods[0].data.uFlags);
    EXPECT_EQ(explicitIcon, mods[0].data.hIcon);
    EXPECT_EQ("", mods[0].tip());
    EXPECT_EQ(GetWindowSmallIcon(w), mods[1].data.hIcon);
    EXPECT_NE(nullptr, mods[1].data.hIcon);
}

TEST_F(Registry, SetIconDoesNothingForAWindowWithoutAnyIcon)
{
    // Another program whose file has no icon and whose class has none.
    TestWindow tw;
    ASSERT_TRUE(tw.Start("/noclassicon", false, /*noIcon=*/true));
    EXPECT_EQ(nullptr, GetWindowSmallIcon(tw.hwnd));
    HICON icon = LoadIconA(NULL, (LPCSTR)IDI_APPLICATION);
    ASSERT_NE(0, TrayAddIcon(NULL, tw.hwnd, icon, L"iconless"));
    g_notify.Clear();
    TraySetIcon(tw.hwnd, NULL);
    EXPECT_TRUE(g_notify.calls.empty());
}

TEST_F(Registry, ForeignWindowFallsBackToItsProgramFileIcon)
{
    TestWindow tw;
    ASSERT_TRUE(tw.Start());
    HICON a = GetWindowSmallIcon(tw.hwnd);
    EXPECT_NE(nullptr, a);
    EXPECT_EQ(a, GetWindowSmallIcon(tw.hwnd));   // loaded once per program file
}

TEST_F(Registry, AWindowThatStopsAnsweringCostsAtMostTheTimeOut)
{
    // A window on another thread of ours, whose thread then stops answering.
    HWND hung = nullptr;
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE woke = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::thread t([&] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ZarnHungWindow";   // no class icons
        RegisterClassA(&wc);
        hung = CreateWindowA("ZarnHungWindow", "hung", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50,
                             NULL, NULL, GetModuleHandleA(NULL), NULL);
        // Never pumps while we ask; wakes after a minute at the latest, so
        // that an unbounded ask ends (and is seen to have waited for it).
        WaitForSingleObject(release, 60000);
        SetEvent(woke);
        DestroyWindow(hung);
    });
    ASSERT_TRUE(WaitUntil([&] { return hung != nullptr; }, 5000));
    HICON icon = GetWindowSmallIcon(hung);
    // The answer came while the window's thread still slept.
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(woke, 0)) << "the ask waited for the hung thread";
    SetEvent(release);
    t.join();
    CloseHandle(release);
    CloseHandle(woke);
    EXPECT_NE(nullptr, icon);   // the program file's icon
}

}  // namespace
