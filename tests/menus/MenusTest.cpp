// The tray menu, the per-window menu, the menu resource and the order of
// window lists, with Zarn's real window in this process and real windows of
// other programs.
#include <gtest/gtest.h>
#include <string.h>
#include "MenuFixture.h"
#include "Actions.h"
#include "Menus.h"
#include "Registry.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

// Collects the item data of owner-drawn items only, which in the tray menu is each listed window's
// tray id; separators and the close command are text items and are skipped.
std::vector<int> ItemIds(HMENU menu)
{
    std::vector<int> ids;
    for (auto &e : ReadMenu(menu))
        if (e.type & MFT_OWNERDRAW)
            ids.push_back((int)e.data);
    return ids;
}

// ---- the resource -------------------------------------------------------

struct ResourceItem {
    UINT id;           // 0: separator
    const char *text;  // UTF-8
    bool grayed;
};

// Checks a popup item by item: separators by type alone, other items by command, plain string
// type, a state that is MFS_GRAYED or nothing, and the text as both the wide and the ANSI reads
// return it.
void ExpectPopup(HMENU popup, const std::vector<ResourceItem> &want)
{
    auto got = ReadMenu(popup);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); i++) {
        SCOPED_TRACE(i);
        if (!want[i].id) {
            EXPECT_TRUE(got[i].type & MFT_SEPARATOR);
            continue;
        }
        EXPECT_EQ(want[i].id, got[i].id);
        EXPECT_EQ((UINT)MFT_STRING, got[i].type);
        if (want[i].grayed) {
            EXPECT_TRUE(got[i].state & MF_GRAYED);
        }
        // Clearing the expected gray bits must leave no state at all, so a checked or default item
        // fails here.
        EXPECT_EQ(0u, got[i].state & ~(UINT)(want[i].grayed ? MFS_GRAYED : 0));
        EXPECT_TRUE(got[i].text == Wide(want[i].text));
        EXPECT_EQ(Ansi(want[i].text), got[i].ansi);   // what the ANSI reads of Zarn see
    }
}

TEST(MenuResource, JapaneseMenuWithBothPopups)
{
    HMODULE self = GetModuleHandleA(NULL);
    // The Japanese resource must exist whatever language LoadMenuA then picks for this thread.
    EXPECT_NE(nullptr, FindResourceExA(self, (LPCSTR)RT_MENU, MAKEINTRESOURCEA(IDR_TRAYMENU),
                                       MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)));
    HMENU menu = LoadMenuA(self, MAKEINTRESOURCEA(IDR_TRAYMENU));
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(2, GetMenuItemCount(menu));
    wchar_t caption[32];
    GetMenuStringW(menu, 0, caption, 32, MF_BYPOSITION);
    EXPECT_STREQ(L"dummy", caption);
    GetMenuStringW(menu, 1, caption, 32, MF_BYPOSITION);
    EXPECT_STREQ(L"dummy2", caption);
    // The first popup is the tray menu's resource part, the second the per-window menu.
    ExpectPopup(GetSubMenu(menu, 0), {{50000, "(なし)", true},
                                      {0, nullptr, false},
                                      {40001, "閉じる", false}});
    ExpectPopup(GetSubMenu(menu, 1), {{40002, "元のｻｲｽﾞに戻す", false},
                                      {40005, "最小化", false},
                                      {0, nullptr, false},
                                      {40006, "常に手前に表示", false},
                                      {0, nullptr, false},
                                      {40003, "閉じる", false},
                                      {0, nullptr, false},
                                      {40004, "Zarnからはずす", false}});
    DestroyMenu(menu);
}

// ---- order of window lists ----------------------------------------------

struct OrderCase {
    const char *nameA;
    const wchar_t *titleA;
    const char *nameB;
    const wchar_t *titleB;
    int sign;   // of Compare(a, b)
    const char *why;
};

class ListOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ListOrder, ComparesNamesFoldedThenTitles)
{
    const OrderCase &c = GetParam();
    WindowListItem a{}, b{};
    lstrcpyA(a.processName, c.nameA);
    lstrcpyW(a.title, c.titleA);
    lstrcpyA(b.processName, c.nameB);
    lstrcpyW(b.title, c.titleB);
    int ab = CompareWindowListItems(&a, &b), ba = CompareWindowListItems(&b, &a);
    // (x > 0) - (x < 0) maps any result to -1, 0 or 1; the swapped call must give the opposite
    // sign, so the comparison is checked both ways.
    EXPECT_EQ(c.sign, (ab > 0) - (ab < 0)) << c.why;
    EXPECT_EQ(-c.sign, (ba > 0) - (ba < 0)) << c.why;
}

// Names compare byte by byte with only A to Z folded to lower case, and only names that compare
// equal let the case-sensitive title comparison decide.
INSTANTIATE_TEST_SUITE_P(Table, ListOrder, ::testing::Values(
    OrderCase{"b.exe", L"Zeta", "B.EXE", L"Alpha", 1, "names equal without case: title decides"},
    OrderCase{"a.exe", L"Omega", "B.EXE", L"Alpha", -1, "name before title"},
    OrderCase{"a.exe", L"Omega", "b.exe", L"Zeta", -1, "name before title"},
    OrderCase{"_x.exe", L"t", "A.EXE", L"t", -1, "underscore before letters: letters fold down"},
    OrderCase{"_x.exe", L"t", "a.exe", L"t", -1, "underscore before letters"},
    OrderCase{"\x83\x41.exe", L"t", "\x83\x61.exe", L"t", 0, "second byte A folds to a"},
    OrderCase{"\x83\x5A.exe", L"t", "\x83\x60.exe", L"t", 1, "Z folded (0x7A) is above 0x60"},
    OrderCase{"\xC1.exe", L"t", "\xE1.exe", L"t", -1, "only A-Z fold: other bytes compare as they are"},
    OrderCase{"", L"Zeta", "a.exe", L"Alpha", -1, "an empty name sorts first"},
    OrderCase{"", L"t", "\x01", L"t", -1, "an empty name sorts first"},
    OrderCase{"", L"Alpha", "", L"Beta", -1, "empty names: titles alone"},
    OrderCase{"x.exe", L"\u00E9", "x.exe", L"a", 1, "titles compare as wide units"},
    OrderCase{"x.exe", L"\U0001F600", "x.exe", L"\uFF5E", -1, "by units: a surrogate pair before U+FF5E"},
    OrderCase{"x.exe", L"alpha", "x.exe", L"Beta", 1, "titles are case-sensitive"},
    OrderCase{"x.exe", L"same", "X.EXE", L"same", 0, "equal"}));

TEST(ListOrder, TitleComparisonGivesUnitSteps)
{
    WindowListItem a{}, b{};
    lstrcpyW(a.title, L"a");
    lstrcpyW(b.title, L"z");
    // Exactly -1 and 1, not merely their signs, are required from a title comparison.
    EXPECT_EQ(-1, CompareWindowListItems(&a, &b));
    EXPECT_EQ(1, CompareWindowListItems(&b, &a));
}

// Programs named b.exe (Zeta), B.EXE (Alpha) and a.exe (Omega).
TEST_F(MenuTest, TrayMenuOrdersByProgramNameThenTitle)
{
    // By name a.exe comes first; b.exe and B.EXE fold equal, so their titles put Alpha before
    // Zeta, giving Omega, Alpha, Zeta.
    HWND zeta = Start("b.exe", "/title=Zeta");
    HWND alpha = Start("B.EXE", "/title=Alpha");
    HWND omega = Start("a.exe", "/title=Omega");
    ASSERT_TRUE(zeta && alpha && omega);
    int idZeta = Tray(zeta), idAlpha = Tray(alpha), idOmega = Tray(omega);
    ASSERT_TRUE(idZeta && idAlpha && idOmega);

    char name[260] = "";
    ASSERT_EQ(1, GetProcessExeName(alpha, name));
    // The name is compared without case, since only which program it is matters here.
    EXPECT_EQ(0, lstrcmpiA(name, "B.EXE")) << name;
    ASSERT_EQ(1, GetProcessExeName(omega, name));
    EXPECT_EQ(0, lstrcmpiA(name, "a.exe")) << name;

    EXPECT_EQ((std::vector<int>{idOmega, idAlpha, idZeta}), ItemIds(BuildTrayMenu()));

    WindowListItem *items = nullptr;
    // The snapshot follows the menu's order, so the two b.exe windows are second and third.
    ASSERT_EQ(3, SnapshotTrayedWindows(&items));
    EXPECT_STREQ(L"Omega", items[0].title);
    EXPECT_EQ(omega, items[0].window);
    EXPECT_EQ(0, lstrcmpiA(items[1].processName, "b.exe"));
    EXPECT_EQ(0, lstrcmpiA(items[2].processName, "b.exe"));
    FreeWindowList(items);
}

// A program that fails the version gate: the same windows in a copy of this
// test program that Wine reports as Windows NT 4.0.
TEST(VersionGate, FailingGateLeavesTitlesAloneDeciding)
{
    // The copy gets its own executable name, so a Wine AppDefaults key for that name changes only
    // the version the copy is told.
    std::string child = BinPath("menus_gate_child.exe");
    char self[MAX_PATH];
    GetModuleFileNameA(NULL, self, sizeof self);
    ASSERT_TRUE(CopyFileA(self, child.c_str(), FALSE));
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER,
              "Software\\Wine\\AppDefaults\\menus_gate_child.exe", 0, NULL, 0, KEY_WRITE, NULL, &key, NULL));
    // Length 5 counts the terminating NUL of the four-character string.
    RegSetValueExA(key, "Version", 0, REG_SZ, (const BYTE *)"nt40", 5);
    RegCloseKey(key);

    // Set only around the start, so the child inherits it while this process's own GateChild tests
    // still find it absent and skip.
    SetEnvironmentVariableA("ZARN_GATE_CHILD", "1");
    Process p;
    ASSERT_TRUE(p.Start("\"" + child + "\" --gtest_filter=GateChild.*"));
    SetEnvironmentVariableA("ZARN_GATE_CHILD", NULL);
    // The child exits with 0 only if its GateChild tests passed; it gets up to 120 s.
    EXPECT_EQ(0u, p.Wait(120000));
    DeleteFileA(child.c_str());
}

class GateChild : public MenuTest {
protected:
    void SetUp() override
    {
        // Without the variable this is the normal run, not the copy, so the test skips before the
        // fixture starts anything.
        if (!GetEnvironmentVariableA("ZARN_GATE_CHILD", NULL, 0))
            GTEST_SKIP() << "runs in the copy started by VersionGate";
        MenuTest::SetUp();
    }
};

TEST_F(GateChild, NoProcessNames)
{
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&v);
#pragma GCC diagnostic pop
    ASSERT_EQ((DWORD)VER_PLATFORM_WIN32_NT, v.dwPlatformId);
    // The rest means something only if the copy really sees NT below version 5.
    ASSERT_LT(v.dwMajorVersion, 5u);

    // By name Zeta (a.exe) would come first; with no names readable, the titles alone put Alpha
    // first.
    HWND zeta = Start("a.exe", "/title=Zeta");
    HWND alpha = Start("b.exe", "/title=Alpha");
    ASSERT_TRUE(zeta && alpha);
    int idZeta = Tray(zeta), idAlpha = Tray(alpha);
    ASSERT_TRUE(idZeta && idAlpha);
    char name[260] = "unchanged";
    // 0 means no name could be read for the window.
    EXPECT_EQ(0, GetProcessExeName(zeta, name));
    EXPECT_EQ((std::vector<int>{idAlpha, idZeta}), ItemIds(BuildTrayMenu()));
    WindowListItem *items = nullptr;
    ASSERT_EQ(2, SnapshotTrayedWindows(&items));
    // Snapshots carry empty process names when no name can be read.
    EXPECT_STREQ("", items[0].processName);
    EXPECT_STREQ("", items[1].processName);
    FreeWindowList(items);
}

// ---- the tray menu ------------------------------------------------------

TEST_F(MenuTest, EmptyTrayMenuIsTheResourcePopup)
{
    // With no trayed windows the resource popup itself is returned, and LastBuiltPopup keeps its
    // earlier value.
    HMENU before = LastBuiltPopup;
    HMENU menu = BuildTrayMenu();
    EXPECT_EQ(TrayPopup, menu);
    EXPECT_EQ(before, LastBuiltPopup);
    auto items = ReadMenu(menu);
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ(50000u, items[0].id);
    EXPECT_TRUE(items[0].state & MFS_GRAYED);
    EXPECT_TRUE(items[0].text == Wide("(なし)"));
    EXPECT_TRUE(items[1].type & MFT_SEPARATOR);
    EXPECT_EQ(40001u, items[2].id);
    EXPECT_TRUE(items[2].text == Wide("閉じる"));
}

TEST_F(MenuTest, TrayMenuListsTrayedWindowsOwnerDrawn)
{
    HWND a = Start("/title=First");
    HWND b = Start("/title=Second");
    ASSERT_TRUE(a && b);
    int idA = Tray(a), idB = Tray(b);
    // Id 1 is Zarn's own record, so the trayed windows must have ids above it.
    ASSERT_TRUE(idA > 1 && idB > 1);
    ASSERT_EQ(3, TrayListCount());   // Zarn's own record is in the registry

    HMENU first = BuildTrayMenu();
    ASSERT_NE(TrayPopup, first);
    EXPECT_EQ(first, LastBuiltPopup);
    auto items = ReadMenu(first);
    ASSERT_EQ(4u, items.size()) << "two windows, separator, close; never Zarn's own";
    int ids[2] = {idA, idB};   // testwin.exe both: by title
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ((UINT)MFT_OWNERDRAW, items[i].type);
        EXPECT_EQ((ULONG_PTR)ids[i], items[i].data);
        // Window items use command 50000 plus the tray id, e.g. id 2 gives 50002, and carry the id
        // itself as item data.
        EXPECT_EQ((UINT)(50000 + ids[i]), items[i].id);
    }
    EXPECT_TRUE(items[2].type & MFT_SEPARATOR);
    EXPECT_EQ(40001u, items[3].id);
    EXPECT_TRUE(items[3].text == Wide("閉じる"));
    EXPECT_EQ(0u, items[3].state) << "states are not carried over";

    // Each build destroys the popup built before it, never the resource popup.
    HMENU second = BuildTrayMenu();
    EXPECT_FALSE(IsMenu(first)) << "the previous popup is destroyed";
    EXPECT_EQ(second, LastBuiltPopup);
    EXPECT_TRUE(IsMenu(TrayPopup));
    EXPECT_EQ(3, GetMenuItemCount(TrayPopup)) << "the resource popup is left as it was";

    // Emptied again: the resource popup, and the last built one stays.
    RestoreWindow(a, 1);
    RestoreWindow(b, 1);
    EXPECT_EQ(TrayPopup, BuildTrayMenu());
    EXPECT_EQ(second, LastBuiltPopup);
}

TEST_F(MenuTest, RightClickOnOwnIconShowsTrayMenuAtCursor)
{
    HWND a = Start("/title=Listed");
    ASSERT_TRUE(a);
    int id = Tray(a);
    ASSERT_TRUE(id);
    // The position read back, not the one requested, is where the menu's top-left corner must be.
    SetCursorPos(300, 250);
    POINT at;
    GetCursorPos(&at);
    RECT shown{};
    std::vector<MenuEntry> items;
    ArmWhileOpen([&](HWND menuWindow) {
        GetWindowRect(menuWindow, &shown);
        // LastBuiltPopup is the popup on screen: one window, the separator and close make three
        // items.
        items = ReadMenu(LastBuiltPopup);
        return false;
    });
    // wParam 1 is the id of Zarn's own record; by the time the send returns, the armed action has
    // run.
    SendMessageA(main, MSG_TRAY_MAIN, 1, WM_RBUTTONUP);
    ASSERT_TRUE(RanWhileOpen());
    EXPECT_EQ(at.x, shown.left);
    EXPECT_EQ(at.y, shown.top);
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ((UINT)(50000 + id), items[0].id);
}

// ---- the per-window menu ------------------------------------------------

struct WindowMenuState {
    // fState of the restore, minimize and always-on-top items, and the window id stored in the
    // popup.
    UINT restore, minimize, topmost;
    int id;
};

WindowMenuState ReadWindowPopup()
{
    WindowMenuState s{};
    MENUITEMINFOA mii{};
    mii.cbSize = sizeof mii;
    mii.fMask = MIIM_STATE;
    // FALSE looks items up by command, not position; mii keeps MIIM_STATE for every call.
    GetMenuItemInfoA(WindowPopup, 40002, FALSE, &mii);
    s.restore = mii.fState;
    GetMenuItemInfoA(WindowPopup, 40005, FALSE, &mii);
    s.minimize = mii.fState;
    GetMenuItemInfoA(WindowPopup, 40006, FALSE, &mii);
    s.topmost = mii.fState;
    s.id = GetMenuWindowId(WindowPopup);
    return s;
}

WindowMenuState OpenWindowPopup(HWND main, int id)
{
    WindowMenuState seen{};
    // States are read while the menu is open, since they are set as it opens; returning false has
    // it closed without a command.
    ArmWhileOpen([&](HWND) {
        seen = ReadWindowPopup();
        return false;
    });
    SendMessageA(main, MSG_TRAY_WINDOW, id, WM_RBUTTONUP);
    // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(RanWhileOpen()) << "the per-window menu did not open";
    return seen;
}

TEST_F(MenuTest, WindowMenuFollowsVisibilityAndTopmost)
{
    HWND hidden = Start("/title=Hidden");
    HWND shown = Start("/title=Shown");
    ASSERT_TRUE(hidden && shown);
    int idHidden = Tray(hidden);
    // Registered but left on screen: a trayed window shown again.
    int idShown = TrayAddIcon(NULL, shown, GetWindowSmallIcon(shown), L"Shown");
    ASSERT_TRUE(idHidden && idShown);
    ASSERT_FALSE(IsWindowVisible(hidden));
    ASSERT_TRUE(IsWindowVisible(shown));

    // Hidden: restore enabled and bold, minimize grayed.
    WindowMenuState s = OpenWindowPopup(main, idHidden);
    EXPECT_EQ(idHidden, s.id);
    EXPECT_EQ((UINT)MFS_DEFAULT, s.restore);
    EXPECT_EQ((UINT)MFS_GRAYED, s.minimize);
    EXPECT_EQ(0u, s.topmost & MFS_CHECKED);

    // Shown and always on top: minimize enabled, restore grayed but still
    // bold, the check mark set.
    SetWindowPos(shown, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    // Waits for the extended style to report the change before the menu reads it.
    ASSERT_TRUE(WaitUntil([&] { return (GetWindowLongA(shown, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }));
    s = OpenWindowPopup(main, idShown);
    EXPECT_EQ(idShown, s.id);
    EXPECT_EQ((UINT)(MFS_GRAYED | MFS_DEFAULT), s.restore);
    EXPECT_EQ(0u, s.minimize);
    EXPECT_EQ((UINT)MFS_CHECKED, s.topmost & MFS_CHECKED);

    // Back to the hidden one: every state set afresh, the check mark cleared.
    s = OpenWindowPopup(main, idHidden);
    EXPECT_EQ(idHidden, s.id);
    EXPECT_EQ((UINT)MFS_DEFAULT, s.restore);
    EXPECT_EQ((UINT)MFS_GRAYED, s.minimize);
    EXPECT_EQ(0u, s.topmost & MFS_CHECKED);

    // Not topmost any more: no check mark on the shown one either.
    SetWindowPos(shown, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitUntil([&] { return (GetWindowLongA(shown, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0; }));
    s = OpenWindowPopup(main, idShown);
    EXPECT_EQ(0u, s.topmost & MFS_CHECKED);

    // Commands 40003 and 40004 keep their resource state.
    for (UINT cmd : {40003u, 40004u}) {
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_STATE;
        GetMenuItemInfoA(WindowPopup, cmd, FALSE, &mii);
        EXPECT_EQ(0u, mii.fState) << cmd;
    }
}

TEST_F(MenuTest, WindowMenuCommandActsOnTheStoredId)
{
    HWND a = Start("/title=Chosen");
    ASSERT_TRUE(a);
    int id = Tray(a);
    ASSERT_TRUE(id);
    int restores = Of(a)->Restores();
    // Down to the first item (restore), Enter: the command goes to Zarn.
    ArmWhileOpen([&](HWND menuWindow) {
        // The first Down selects the first item, restore; returning true leaves the menu to close
        // by that choice.
        PostMenuKey(menuWindow, VK_DOWN);
        PostMenuKey(menuWindow, VK_RETURN);
        return true;
    });
    SendMessageA(main, MSG_TRAY_WINDOW, id, WM_RBUTTONUP);
    ASSERT_TRUE(RanWhileOpen());
    // The restore count taken before the menu opened is the baseline that WaitRestored is given.
    EXPECT_TRUE(WaitRestored(a, restores));
    EXPECT_EQ(id, TrayFindId(a)) << "restore keeps the icon";
}

TEST_F(MenuTest, WindowDestroyedWhileItsMenuIsOpen)
{
    HWND a = Start("/title=Doomed");
    ASSERT_TRUE(a);
    int id = Tray(a);
    ASSERT_TRUE(id);
    g_notify.Clear();
    NamedWindow *owner = windows.back().get();
    ArmWhileOpen([&](HWND menuWindow) {
        owner->proc.Kill();   // no hook report: the window just goes
        // Waits up to 5 s, 500 steps of 10 ms, for the window to be gone before restore is chosen
        // for it.
        for (int i = 0; i < 500 && IsWindow(a); i++)
            Sleep(10);
        PostMenuKey(menuWindow, VK_DOWN);
        PostMenuKey(menuWindow, VK_RETURN);
        return true;
    });
    SendMessageA(main, MSG_TRAY_WINDOW, id, WM_RBUTTONUP);
    ASSERT_TRUE(RanWhileOpen());
    ASSERT_FALSE(IsWindow(a));
    PumpFor(200);   // the posted WM_COMMAND
    EXPECT_EQ(0, TrayFindId(a));
    auto deletes = g_notify.Of(NIM_DELETE);
    ASSERT_EQ(1u, deletes.size()) << "the dead window's icon goes, nothing else";
    EXPECT_EQ((UINT)id, deletes[0].data.uID);
    EXPECT_EQ(1, TrayListCount()) << "only Zarn's own record is left";
}

TEST_F(MenuTest, WindowMenuOfAVanishedWindowStillOpens)
{
    HWND a = Start("/title=Gone");
    ASSERT_TRUE(a);
    int id = Tray(a);
    ASSERT_TRUE(id);
    // Killed before the menu opens, so the popup is filled for a window that no longer exists.
    windows.back()->proc.Kill();
    ASSERT_TRUE(WaitUntil([&] { return !IsWindow(a); }));
    WindowMenuState s = OpenWindowPopup(main, id);
    EXPECT_EQ(id, s.id);
    // A window that does not exist is not visible, so it gets the hidden states: restore default,
    // minimize grayed.
    EXPECT_EQ((UINT)MFS_DEFAULT, s.restore);
    EXPECT_EQ((UINT)MFS_GRAYED, s.minimize);
    EXPECT_EQ(0u, s.topmost & MFS_CHECKED);
    EXPECT_EQ(0, TrayFindId(a)) << "the lookup dropped the record";
}

TEST_F(MenuTest, MenuWindowIdRoundTrip)
{
    // Any int, negative too, round-trips through WindowPopup; an empty popup gives 0 from both
    // calls.
    EXPECT_EQ(1, SetMenuWindowId(WindowPopup, 77));
    EXPECT_EQ(77, GetMenuWindowId(WindowPopup));
    EXPECT_EQ(1, SetMenuWindowId(WindowPopup, -3));
    EXPECT_EQ(-3, GetMenuWindowId(WindowPopup));
    HMENU empty = CreatePopupMenu();
    EXPECT_EQ(0, SetMenuWindowId(empty, 5));
    EXPECT_EQ(0, GetMenuWindowId(empty));
    DestroyMenu(empty);

    // Disabled adds MFS_DISABLED and default adds MFS_DEFAULT, so {0, 1} expects both bits and {1,
    // 0} expects none.
    struct { int enabled, def; UINT state; } table[] = {
        {1, 0, 0}, {0, 0, MFS_DISABLED}, {1, 1, MFS_DEFAULT}, {0, 1, MFS_DISABLED | MFS_DEFAULT}};
    for (auto &t : table) {
        EXPECT_EQ(1, SetMenuItemStateById(WindowPopup, 40003, t.enabled, t.def));
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_STATE;
        GetMenuItemInfoA(WindowPopup, 40003, FALSE, &mii);
        EXPECT_EQ(t.state, mii.fState);
    }
    // 49999 is not a command of WindowPopup, so nothing is set and 0 is returned.
    EXPECT_EQ(0, SetMenuItemStateById(WindowPopup, 49999, 1, 0));
}

}  // namespace
