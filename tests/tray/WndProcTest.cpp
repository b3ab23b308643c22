// Zarn's window procedure, row by row, on Zarn's real main window in-process.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "InProcess.h"
#include "Main.h"
#include "Registry.h"
#include "Actions.h"
#include "Keep.h"
#include "Support.h"
#include "TrayTestUtil.h"
#include "ZarnMsg.h"

namespace {

// Every message in these tests goes to main, the window of the in-process Zarn that the base
// fixture sets up; windows the tests make are collected in own and destroyed after the base
// TearDown.
class WndProc : public ZarnInProcess {
protected:
    std::vector<HWND> own;
    // Registers the window through TrayAddIcon, the call TrayAdoptWindow ends in, but without
    // ReadTrayIcon's checks; the returned id is the one TrayFindId later reports and the one that
    // command and tray-message ids are built from.
    HWND Tray(const std::string &title, int *id = nullptr)
    {
        HWND w = MakeWindow(title, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        own.push_back(w);
        int got = TrayAddIcon(NULL, w, GetWindowSmallIcon(w), Wide(title).c_str());
        if (id)
            *id = got;
        return w;
    }
    // dwData carries the kind. data may be null and size need not match it, which is how the
    // copy-data cases test the bounds. SendMessageA returns only once main has handled the
    // message, so the results can be checked at once.
    LRESULT CopyData(ULONG_PTR kind, const void *data, DWORD size, WPARAM wParam = 0)
    {
        COPYDATASTRUCT cds{kind, size, const_cast<void *>(data)};
        return SendMessageA(main, WM_COPYDATA, wParam, (LPARAM)&cds);
    }
    void TearDown() override
    {
        ZarnInProcess::TearDown();
        for (HWND w : own)
            DestroyWindow(w);
    }
};

// Answers 1 only for a window with a tray record; HideTrayedWindow returns 0 when TrayFindId finds
// none, so the stranger stays visible.
TEST_F(WndProc, MinimizedReportHidesOnlyRegisteredWindows)
{
    HWND trayed = Tray("trayed");
    HWND stranger = MakeWindow("stranger", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    own.push_back(stranger);
    EXPECT_EQ(1, SendMessageA(main, MSG_WINDOW_MINIMIZED, (WPARAM)trayed, 0));
    EXPECT_FALSE(IsWindowVisible(trayed));
    EXPECT_EQ(0, SendMessageA(main, MSG_WINDOW_MINIMIZED, (WPARAM)stranger, 0));
    EXPECT_TRUE(IsWindowVisible(stranger));
}

TEST_F(WndProc, IsManagedAnswersOne)
{
    EXPECT_EQ(1, SendMessageA(main, MSG_IS_MANAGED, 0, 0));
    EXPECT_EQ(1, SendMessageA(main, MSG_IS_MANAGED, (WPARAM)main, 0));
}

// Each report gives one shell call that names only what changed: NIF_ICON for the icon, then
// NIF_TIP for the title. The calls are recorded in the order the messages were sent.
TEST_F(WndProc, ReportsUpdateIconAndTip)
{
    int id = 0;
    HWND w = Tray("w", &id);
    g_notify.Clear();
    HICON icon = LoadIconA(NULL, (LPCSTR)IDI_WARNING);
    EXPECT_EQ(0, SendMessageA(main, MSG_ICON_CHANGED, (WPARAM)w, (LPARAM)icon));
    const char title[] = "a new title";
    CopyData(COPYDATA_TITLE, title, sizeof title, (WPARAM)w);
    ASSERT_EQ(2u, g_notify.calls.size());
    EXPECT_EQ((UINT)NIF_ICON, g_notify.calls[0].data.uFlags);
    EXPECT_EQ(icon, g_notify.calls[0].data.hIcon);
    EXPECT_EQ((UINT)NIF_TIP, g_notify.calls[1].data.uFlags);
    EXPECT_EQ("a new title", g_notify.calls[1].tip());
}

// Anyone can post a destruction report: it drops a record only once the
// window has really gone, and a trayed window carries Zarn's mark exactly
// while it is registered.
TEST_F(WndProc, DestructionReportDropsOnlyAGoneWindow)
{
    int hiddenId = 0, shownId = 0;
    HWND hidden = Tray("hidden", &hiddenId);
    HWND shown = Tray("shown", &shownId);
    // The hidden window is expected to stay hidden and the shown one to stay shown: a report about
    // a live window changes neither.
    ShowWindow(hidden, SW_HIDE);
    EXPECT_NE(nullptr, GetPropA(hidden, ZARN_MARK));
    EXPECT_NE(nullptr, GetPropA(shown, ZARN_MARK));
    g_notify.Clear();
    for (HWND w : {hidden, shown})
        SendMessageA(main, MSG_WINDOW_DESTROYED, (WPARAM)w, 0);
    EXPECT_EQ(hiddenId, TrayFindId(hidden));
    EXPECT_EQ(shownId, TrayFindId(shown));
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(IsWindowVisible(shown));
    EXPECT_EQ(0u, g_notify.calls.size());

    // Once the window is really destroyed, the same report drops its record and deletes exactly
    // one icon, the one with hiddenId.
    DestroyWindow(hidden);
    SendMessageA(main, MSG_WINDOW_DESTROYED, (WPARAM)hidden, 0);
    EXPECT_EQ(0, TrayFindId(hidden));
    ASSERT_EQ(1u, g_notify.Of(NIM_DELETE).size());
    EXPECT_EQ((UINT)hiddenId, g_notify.Of(NIM_DELETE)[0].data.uID);

    // Per Actions.h, removeFromTray takes the record, icon, hook and mark together.
    RestoreWindow(shown, 1);
    EXPECT_EQ(nullptr, GetPropA(shown, ZARN_MARK));
}

// data null sends a null lpData even with a nonzero size. tipSent says whether one NIM_MODIFY is
// expected, and tip gives its expected text.
struct CopyCase {
    const char *name;
    ULONG_PTR kind;
    const char *data;   // null: lpData null
    DWORD size;
    bool tipSent;
    const char *tip;
};

class WndProcCopyData : public WndProc, public ::testing::WithParamInterface<CopyCase> {};

// The tip never takes more than size bytes. For example, "abcdefgh" with size 3 gives "abc", and
// 71 bytes of digits are cut to their first 63 characters. Kinds that change no title send no
// modify at all.
TEST_P(WndProcCopyData, UntrustedTextIsBoundedByItsSize)
{
    const CopyCase &c = GetParam();
    HWND w = Tray("w");
    g_notify.Clear();
    CopyData(c.kind, c.data, c.size, (WPARAM)w);
    auto mods = g_notify.Of(NIM_MODIFY);
    ASSERT_EQ(c.tipSent ? 1u : 0u, mods.size());
    if (c.tipSent) {
        EXPECT_EQ(c.tip, mods[0].tip());
    }
    EXPECT_EQ(1, SendMessageA(main, MSG_IS_MANAGED, 0, 0));   // still answering
}

// Each case's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(Kinds, WndProcCopyData, ::testing::Values(
    CopyCase{"Title", COPYDATA_TITLE, "hello", 6, true, "hello"},
    CopyCase{"TitleWithoutZeroByte", COPYDATA_TITLE, "abcdefgh", 3, true, "abc"},
    CopyCase{"TitleSizeZero", COPYDATA_TITLE, "abc", 0, true, ""},
    CopyCase{"TitleNullData", COPYDATA_TITLE, nullptr, 40, true, ""},
    CopyCase{"TitleLongerThanTip",
             COPYDATA_TITLE, "0123456789012345678901234567890123456789012345678901234567890123456789", 71, true,
             "012345678901234567890123456789012345678901234567890123456789012"},
    CopyCase{"OpenDoesNothing", COPYDATA_OPEN, "x", 2, false, ""},
    CopyCase{"UnknownKindDoesNothing", 99, "x", 2, false, ""},
    CopyCase{"LaunchWithNullData", COPYDATA_LAUNCH, nullptr, 0, false, ""}),
    [](const ::testing::TestParamInfo<CopyCase> &i) { return std::string(i.param.name); });

// The wide command of a second start is answered as understood, whatever
// it holds (at most cbData bytes of whole units are taken); the ANSI kinds
// are answered as before.
TEST_F(WndProc, WideCommandIsAnsweredAsUnderstood)
{
    const wchar_t command[] = L"zarn-no-such-program-\u2603.exe";
    EXPECT_EQ(COPYDATA_HANDLED, CopyData(COPYDATA_LAUNCH_WIDE, command, sizeof command));
    // Five bytes are two whole wide units and half of a third.
    EXPECT_EQ(COPYDATA_HANDLED, CopyData(COPYDATA_LAUNCH_WIDE, command, 5));   // no zero, half a unit
    EXPECT_EQ(COPYDATA_HANDLED, CopyData(COPYDATA_LAUNCH_WIDE, nullptr, 40));
    const char ansi[] = "zarn-no-such-program.exe";
    // The ANSI kinds answer 0, while the wide kind answers COPYDATA_HANDLED.
    EXPECT_EQ(0, CopyData(COPYDATA_LAUNCH, ansi, sizeof ansi));
    EXPECT_EQ(0, CopyData(COPYDATA_OPEN, ansi, sizeof ansi));
    EXPECT_EQ(1, SendMessageA(main, MSG_IS_MANAGED, 0, 0));   // still answering
}

TEST_F(WndProc, DoubleClickRestoresAndKeepsTheIcon)
{
    int id = 0;
    HWND w = Tray("w", &id);
    ShowWindow(w, SW_HIDE);
    // The window comes back and keeps its record, so it stays restorable from its icon.
    EXPECT_EQ(0, SendMessageA(main, MSG_TRAY_WINDOW, id, WM_LBUTTONDBLCLK));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(id, TrayFindId(w));
    // Other mouse messages on either icon do nothing.
    ShowWindow(w, SW_HIDE);
    // Neither the window's icon nor Zarn's own icon reacts to these mouse messages.
    for (LPARAM m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE, WM_RBUTTONDOWN})
        SendMessageA(main, MSG_TRAY_WINDOW, id, m);
    for (LPARAM m : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK})
        SendMessageA(main, MSG_TRAY_MAIN, 1, m);
    EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(WndProc, WindowCommandsRestoreByIdAndOthersDoNothing)
{
    int id = 0;
    HWND w = Tray("w", &id);
    ShowWindow(w, SW_HIDE);
    int count = TrayListCount();
    // None of these names the registered window: id is never 0, since TrayFindId uses 0 for
    // "none", so IDM_WINDOW_BASE alone names nobody.
    for (WPARAM cmd : {(WPARAM)IDM_WINDOW_BASE, (WPARAM)IDM_WINDOW_BASE + 200, (WPARAM)IDM_PICKER_BASE + 5})
        SendMessageA(main, WM_COMMAND, cmd, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(count, TrayListCount());
    // System commands other than SC_CLOSE fall into the picker range and find
    // nobody. (SC_KEYMENU is left out: its default handling tracks a menu.)
    for (WPARAM sc : {(WPARAM)SC_RESTORE, (WPARAM)SC_NEXTWINDOW, (WPARAM)SC_HOTKEY})
        SendMessageA(main, WM_SYSCOMMAND, sc, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(count, TrayListCount());
    EXPECT_TRUE(IsWindow(main));

    // IDM_WINDOW_BASE plus the registered id restores that window and keeps its record.
    SendMessageA(main, WM_COMMAND, IDM_WINDOW_BASE + id, 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(id, TrayFindId(w));
}

TEST_F(WndProc, ForgedStartCommandIsIgnored)
{
    // Anyone can post this number; only Zarn's own block may be used and freed.
    char stack[] = "not a heap block";
    // A stack address and a bare number, both with wParam 1: the stack text must come through
    // unchanged and main must still answer.
    SendMessageA(main, MSG_START_COMMAND, 1, (LPARAM)stack);
    SendMessageA(main, MSG_START_COMMAND, 1, 0x1234);
    EXPECT_STREQ("not a heap block", stack);
    EXPECT_EQ(1, SendMessageA(main, MSG_IS_MANAGED, 0, 0));
}

TEST_F(WndProc, OwnerDrawnMessagesSplitByControlType)
{
    // A memory DC with a bitmap selected in gives the menu item something real to draw on.
    HDC dc = CreateCompatibleDC(NULL);
    HBITMAP bmp = CreateCompatibleBitmap(GetDC(NULL), 200, 40);
    HGDIOBJ old = SelectObject(dc, bmp);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.hDC = dc;
    dis.rcItem = {0, 0, 200, 18};
    dis.itemData = 200;   // no such window: drawn as a vanished one
    // Menu items are drawn by Zarn and answered with 1. Other control types get whatever
    // DefWindowProcA would answer.
    EXPECT_EQ(1, SendMessageA(main, WM_DRAWITEM, 0, (LPARAM)&dis));
    dis.CtlType = ODT_BUTTON;
    EXPECT_EQ(DefWindowProcA(main, WM_DRAWITEM, 0, (LPARAM)&dis),
              SendMessageA(main, WM_DRAWITEM, 0, (LPARAM)&dis));
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);

    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_LISTBOX;
    EXPECT_EQ(DefWindowProcA(main, WM_MEASUREITEM, 0, (LPARAM)&mis),
              SendMessageA(main, WM_MEASUREITEM, 0, (LPARAM)&mis));
}

struct CloseCase {
    const char *name;
    UINT msg;
    WPARAM wParam;
};

class WndProcClose : public WndProc, public ::testing::WithParamInterface<CloseCase> {};

// Each way of closing must give back three hidden trayed windows and then destroy main. The four
// deletions are the three windows' icons plus Zarn's own.
TEST_P(WndProcClose, RestoresEveryTrayedWindowAndDestroysZarn)
{
    std::vector<HWND> ws;
    for (int i = 0; i < 3; i++) {
        HWND w = Tray("w" + std::to_string(i));
        ShowWindow(w, SW_HIDE);
        ws.push_back(w);
    }
    g_notify.Clear();
    EXPECT_EQ(0, SendMessageA(main, GetParam().msg, GetParam().wParam, 0));
    EXPECT_FALSE(IsWindow(main));
    for (HWND w : ws)
        EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(0, TrayListCount());
    EXPECT_EQ(4u, g_notify.Of(NIM_DELETE).size());   // no icon left behind, none deleted twice
    MSG msg;
    // The close leaves a WM_QUIT on this thread's queue; removing it here keeps it from ending a
    // later message loop on the same thread.
    EXPECT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
}

INSTANTIATE_TEST_SUITE_P(Ways, WndProcClose, ::testing::Values(
    CloseCase{"WmClose", WM_CLOSE, 0},
    CloseCase{"ScClose", WM_SYSCOMMAND, SC_CLOSE},
    CloseCase{"Command40001", WM_COMMAND, IDM_CLOSE_ZARN}),
    [](const ::testing::TestParamInfo<CloseCase> &i) { return std::string(i.param.name); });

}  // namespace
