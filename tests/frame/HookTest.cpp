// ZarnDLL across processes: a test-window program in another process,
// hooked through StartHook, reports to a window of this test.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <string>
#include <vector>
#include "Support.h"
#include "ZarnMsg.h"
#include "testwin.h"
#include "ZarnDLL/ZarnDLL.h"

namespace {

struct Report {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    ULONG_PTR kind;
    std::string text;
};

std::vector<Report> g_reports;
LRESULT g_managedAnswer = 1;

LRESULT CALLBACK ReportProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case MSG_ICON_CHANGED:
    case MSG_WINDOW_DESTROYED:
    case MSG_WINDOW_MINIMIZED:
        g_reports.push_back({m, w, l, 0, ""});
        return 0;
    case MSG_IS_MANAGED:
        g_reports.push_back({m, w, l, 0, ""});
        return g_managedAnswer;
    case WM_COPYDATA: {
        auto cds = (const COPYDATASTRUCT *)l;
        g_reports.push_back({m, w, 0, cds->dwData,
                             std::string((const char *)cds->lpData, cds->cbData)});
        return 1;
    }
    }
    return DefWindowProcA(h, m, w, l);
}

class Hook : public ::testing::Test {
protected:
    static HMODULE dll;
    static StartHookProc startHook;
    static EndHookProc endHook;
    static HOOKPROC getMsgProc;
    HWND reports = nullptr;
    TestWindow tw;
    std::vector<HGLOBAL> hooks;

    static void SetUpTestSuite()
    {
        dll = LoadLibraryA(BinPath("ZarnDLL.DLL").c_str());
        startHook = (StartHookProc)(void *)GetProcAddress(dll, "StartHook");
        endHook = (EndHookProc)(void *)GetProcAddress(dll, "EndHook");
        getMsgProc = (HOOKPROC)(void *)GetProcAddress(dll, "GetMsgProc");
        WNDCLASSA wc{};
        wc.lpfnWndProc = ReportProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ZarnHookReports";
        RegisterClassA(&wc);
    }
    void SetUp() override
    {
        ASSERT_TRUE(startHook && endHook && getMsgProc);
        g_reports.clear();
        g_managedAnswer = 1;
        reports = CreateWindowA("ZarnHookReports", "", 0, 0, 0, 0, 0, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
        ASSERT_TRUE(tw.Start("/child /owned"));
    }
    void TearDown() override
    {
        for (HGLOBAL h : hooks)
            endHook(h);
        tw.proc.Kill();
        DestroyWindow(reports);
    }
    DWORD Thread() { return GetWindowThreadProcessId(tw.hwnd, NULL); }
    void HookIt()
    {
        HGLOBAL h = startHook(Thread(), reports);
        ASSERT_NE(nullptr, h);
        hooks.push_back(h);
    }
    // Settles: sends a harmless message through the hooked thread and pumps.
    void Settle()
    {
        DWORD_PTR r;
        SendMessageTimeoutA(tw.hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 2000, &r);
        PumpFor(150);
    }
    std::vector<Report> Of(UINT msg, HWND w = nullptr)
    {
        std::vector<Report> out;
        for (auto &r : g_reports)
            if (r.msg == msg && (!w || (HWND)r.wParam == w))
                out.push_back(r);
        return out;
    }
    int Count(UINT msg, HWND w = nullptr) { return (int)Of(msg, w).size(); }
};
HMODULE Hook::dll;
StartHookProc Hook::startHook;
EndHookProc Hook::endHook;
HOOKPROC Hook::getMsgProc;

// Declared first: in a fresh process nobody has set the shared target yet.
TEST_F(Hook, GetMsgProcPassesEverythingOnWhileTargetIsNull)
{
    HHOOK gm = SetWindowsHookExA(WH_GETMESSAGE, getMsgProc, dll, Thread());
    ASSERT_NE(nullptr, gm);
    PostMessageA(tw.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(tw.proc.Wait(5000) != STILL_ACTIVE) << "SC_CLOSE must reach the window unchanged";
    EXPECT_EQ(0, Count(MSG_IS_MANAGED));
    UnhookWindowsHookEx(gm);
}

TEST_F(Hook, ReportsNewSmallIconOnly)
{
    HookIt();
    SendMessageA(tw.hwnd, TW_SETICON, 2, 0);   // big: no report
    Settle();
    EXPECT_EQ(0, Count(MSG_ICON_CHANGED));
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);   // small
    Settle();
    auto r = Of(MSG_ICON_CHANGED);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(tw.hwnd, (HWND)r[0].wParam);
    EXPECT_NE(0, r[0].lParam);
    SendMessageA(tw.hwnd, TW_SETICON, 1, 0);   // small, null icon: still reported
    Settle();
    r = Of(MSG_ICON_CHANGED);
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(0, r[1].lParam);
}

TEST_F(Hook, ReportsNonEmptyTopLevelTitlesOnly)
{
    HookIt();
    SendMessageA(tw.hwnd, TW_SETTITLE, 7, 0);
    SendMessageA(tw.hwnd, TW_SETTITLE, 0, 0);      // empty title
    SendMessageA(tw.hwnd, TW_CHILDTITLE, 1, 0);    // child window
    SendMessageA(tw.hwnd, TW_CHILDTITLE, 2, 1);    // owned pop-up
    Settle();
    auto r = Of(WM_COPYDATA);
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(tw.hwnd, (HWND)r[0].wParam);
    EXPECT_EQ((ULONG_PTR)COPYDATA_TITLE, r[0].kind);
    EXPECT_EQ(std::string("Zarn Test Window 7") + '\0', r[0].text);
}

// What testwin's TW_LONGTITLE sets: kind 0 one-byte "x", 1 double-byte
// characters of code page 932, 2 one "a" and then double-byte characters.
std::string LongTitle(size_t n, int kind)
{
    std::string t;
    if (kind == 2 && n)
        t += 'a';
    while (t.size() < n)
        t += kind == 0 ? 'x' : (t.size() % 2 == (kind == 2 ? 1u : 0u)) ? '\x82' : '\xa0';
    if (kind != 0 && !t.empty() && t.back() == '\x82')
        t.pop_back();
    return t;
}

struct TitleCase {
    const char *name;
    size_t length;
    int kind;
    size_t reported;   // bytes the report carries: whole characters, at most what a tooltip shows
};

class HookTitle : public Hook, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(HookTitle, ReportCarriesWhatZarnShowsCutBetweenCharacters)
{
    ASSERT_EQ(932u, GetACP()) << "the double-byte cases need code page 932 (LANG=ja_JP.UTF-8)";
    const TitleCase &c = GetParam();
    HookIt();
    DWORD_PTR r;
    ASSERT_TRUE(SendMessageTimeoutA(tw.hwnd, TW_LONGTITLE, c.length, c.kind, SMTO_NORMAL, 30000, &r));
    Settle();
    auto reports = Of(WM_COPYDATA);
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(LongTitle(c.reported, c.kind) + '\0', reports[0].text);
}

INSTANTIATE_TEST_SUITE_P(Titles, HookTitle, ::testing::Values(
    TitleCase{"Short", 10, 0, 10},
    TitleCase{"ExactlyATooltip", 63, 0, 63},
    TitleCase{"OneByteMore", 64, 0, 63},
    TitleCase{"FourMegabytes", 4u << 20, 0, 63},
    TitleCase{"DoubleByteWouldBeSplit", 200, 1, 62},
    TitleCase{"DoubleByteFitsAfterOneByte", 200, 2, 63},
    TitleCase{"DoubleByteFourMegabytes", 4u << 20, 1, 62}),
    [](const ::testing::TestParamInfo<TitleCase> &i) { return std::string(i.param.name); });

// The hook runs on the trayed program's thread: a Zarn that does not take
// the report must not hold that program up for long. This thread pumps no
// messages here, so the report cannot be taken; the window still gets its
// new title (which the hook lets through only after the report).
TEST_F(Hook, TitleReportDoesNotWaitForeverOnABusyZarn)
{
    HookIt();
    PostMessageA(tw.hwnd, TW_SETTITLE, 9, 0);
    char title[64] = "";
    DWORD start = GetTickCount();
    while (strcmp(title, "Zarn Test Window 9") != 0 && GetTickCount() - start < 20000) {
        Sleep(10);   // no pumping: that is the point
        GetWindowTextA(tw.hwnd, title, sizeof title);
    }
    EXPECT_STREQ("Zarn Test Window 9", title);
}

struct MinCase {
    const char *name;
    UINT msg;
    WPARAM wParam;
    int reports;
};

class HookMinimize : public Hook, public ::testing::WithParamInterface<MinCase> {};

TEST_P(HookMinimize, ReportsMinimizationByEachMessage)
{
    HookIt();
    SendMessageA(tw.hwnd, TW_SYSRESULT, 1, 0);   // SC_MINIMIZE is swallowed: one report only
    Settle();
    SendMessageA(tw.hwnd, GetParam().msg, GetParam().wParam, 0);
    Settle();
    EXPECT_EQ(GetParam().reports, Count(MSG_WINDOW_MINIMIZED, tw.hwnd));
}

INSTANTIATE_TEST_SUITE_P(Messages, HookMinimize, ::testing::Values(
    MinCase{"SizeMinimized", WM_SIZE, SIZE_MINIMIZED, 1},
    MinCase{"SizeMaximized", WM_SIZE, SIZE_MAXIMIZED, 0},
    MinCase{"SizeRestored", WM_SIZE, SIZE_RESTORED, 0},
    MinCase{"ScMinimize", WM_SYSCOMMAND, SC_MINIMIZE, 1},
    MinCase{"ActivateMinimized", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 1},
    MinCase{"DeactivateMinimized", WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 1), 1},
    MinCase{"ActivateNormal", WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0}),
    [](const ::testing::TestParamInfo<MinCase> &i) { return std::string(i.param.name); });

TEST_F(Hook, RealMinimizeIsReported)
{
    HookIt();
    ShowWindow(tw.hwnd, SW_MINIMIZE);
    EXPECT_TRUE(WaitUntil([&] { return Count(MSG_WINDOW_MINIMIZED, tw.hwnd) > 0; }, 5000));
}

TEST_F(Hook, ReportsDestruction)
{
    HookIt();
    PostMessageA(tw.hwnd, WM_CLOSE, 0, 0);
    // At the start of its destruction and at its end (WM_NCDESTROY).
    EXPECT_TRUE(WaitUntil([&] { return Count(MSG_WINDOW_DESTROYED, tw.hwnd) == 2; }, 5000));
    for (const auto &report : Of(MSG_WINDOW_DESTROYED, tw.hwnd))
        EXPECT_EQ(0, report.lParam);
}

TEST_F(Hook, TwoHooksOnOneThreadReportTwice)
{
    HookIt();
    HookIt();
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    SendMessageA(tw.hwnd, TW_SETTITLE, 3, 0);
    Settle();
    EXPECT_EQ(2, Count(MSG_ICON_CHANGED));
    EXPECT_EQ(2, Count(WM_COPYDATA));
}

TEST_F(Hook, EndHookReturnsNullAndReportingStops)
{
    HGLOBAL h = startHook(Thread(), reports);
    ASSERT_NE(nullptr, h);
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    Settle();
    EXPECT_EQ(1, Count(MSG_ICON_CHANGED));
    EXPECT_EQ(nullptr, endHook(h));
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    SendMessageA(tw.hwnd, TW_SETTITLE, 4, 0);
    Settle();
    EXPECT_EQ(1, Count(MSG_ICON_CHANGED));
    EXPECT_EQ(0, Count(WM_COPYDATA));
}

// A request to a test window of another process, answered within 5 s.
DWORD_PTR Ask(HWND w, UINT msg, WPARAM wParam = 0)
{
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeoutA(w, msg, wParam, 0, SMTO_ABORTIFHUNG, 5000, &r)) << "no answer to " << msg;
    return r;
}

// Everything posted to a test window so far has been handled: a title
// change posted behind it has shown.
bool FlushPosted(HWND w, unsigned n)
{
    PostMessageA(w, TW_SETTITLE, n, 0);
    std::string title = "Zarn Test Window " + std::to_string(n);
    return WaitUntil([&] { return TitleOf(w) == title; });
}

// Another process calls StartHook with its own window, for the thread this
// test hooked and for its own: every hook's reports go to its own target,
// once per event, whoever called last.
TEST_F(Hook, AnotherCallersHooksTakeNothingFromThisOnes)
{
    HookIt();
    TestWindow other;
    ASSERT_TRUE(other.Start());
    ASSERT_NE(0u, Ask(other.hwnd, TW_STARTHOOK, Thread()));
    ASSERT_NE(0u, Ask(other.hwnd, TW_STARTHOOK, GetWindowThreadProcessId(other.hwnd, NULL)));

    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    SendMessageA(tw.hwnd, TW_SETTITLE, 3, 0);
    ShowWindow(tw.hwnd, SW_MINIMIZE);
    Settle();
    EXPECT_EQ(1, Count(MSG_ICON_CHANGED, tw.hwnd));
    EXPECT_EQ(1, Count(WM_COPYDATA, tw.hwnd));
    EXPECT_EQ(1, Count(MSG_WINDOW_MINIMIZED, tw.hwnd));
    // The other caller: the same three, and its own title change below.
    ASSERT_TRUE(FlushPosted(other.hwnd, 12));
    EXPECT_EQ(4u, Ask(other.hwnd, TW_REPORTS));
    EXPECT_EQ(0, Count(WM_COPYDATA, other.hwnd)) << "its own window's reports came here";

    // Killed without ending its hooks: reports here go on, once each.
    other.proc.Kill();
    g_reports.clear();
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    Settle();
    EXPECT_EQ(1, Count(MSG_ICON_CHANGED, tw.hwnd));
}

// The shared table has room for a bounded number of hooks: one caller
// cannot take them all, a full table refuses a new hook without leaving
// one behind and leaves the hooks there alone, and a caller that has ended
// gives its room back.
TEST_F(Hook, AFullTableRefusesNewHooksAndKeepsTheOld)
{
    HookIt();
    TestWindow first, second;
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    const int kTries = 1000;   // more than the table holds
    auto fill = [&](HWND caller) {
        int n = 0;
        while (n < kTries && Ask(caller, TW_STARTHOOK, 0))
            n++;
        return n;
    };
    int firstHolds = fill(first.hwnd);
    EXPECT_GT(firstHolds, 253) << "fewer hooks than one Zarn needs";
    EXPECT_LT(firstHolds, kTries) << "one caller took every hook there is";
    HookIt();   // this caller still has room
    EXPECT_LT(fill(second.hwnd), kTries);
    EXPECT_EQ(nullptr, startHook(Thread(), reports)) << "a full table gave out a hook";

    // The two hooks set here report, once each, and nothing more.
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    Settle();
    EXPECT_EQ(2, Count(MSG_ICON_CHANGED, tw.hwnd));

    first.proc.Kill();
    HookIt();   // its room is free again
}

TEST_F(Hook, GetMsgProcTurnsCloseIntoMinimizeForManagedWindows)
{
    HookIt();   // sets the shared target to our report window
    HHOOK gm = SetWindowsHookExA(WH_GETMESSAGE, getMsgProc, dll, Thread());
    ASSERT_NE(nullptr, gm);

    PostMessageA(tw.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(tw.hwnd); }, 5000));
    EXPECT_TRUE(tw.proc.Running());
    auto asked = Of(MSG_IS_MANAGED);
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ(tw.hwnd, (HWND)asked[0].wParam);
    EXPECT_GE(Count(MSG_WINDOW_MINIMIZED, tw.hwnd), 1);

    // Other system commands pass untouched and ask nothing.
    PostMessageA(tw.hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    Settle();
    EXPECT_EQ(1, Count(MSG_IS_MANAGED));

    // An unmanaged answer lets the close through.
    g_managedAnswer = 0;
    PostMessageA(tw.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_NE((DWORD)STILL_ACTIVE, tw.proc.Wait(5000));
    EXPECT_EQ(2, Count(MSG_IS_MANAGED));
    UnhookWindowsHookEx(gm);
}

}  // namespace
