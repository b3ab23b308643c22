// The window picker with Zarn's real window in this process: which windows
// it offers, the ids it gives them, and what choosing one does.
#include <gtest/gtest.h>
#include <string.h>
#include <algorithm>
#include <map>
#include "MenuFixture.h"
#include "Actions.h"
#include "Menus.h"
#include "Picker.h"
#include "Registry.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

// Walks the picker list from its head, mapping each window to its id.
std::map<HWND, int> PickerIds()
{
    std::map<HWND, int> ids;
    for (const TrayEntry *e = PickerListHead(); e; e = e->next)
        ids[e->window] = e->id;
    return ids;
}

// Menu item data (the ids) in menu order, with the commands beside them.
std::vector<std::pair<int, UINT>> MenuIds(HMENU menu)
{
    std::vector<std::pair<int, UINT>> out;
    for (auto &e : ReadMenu(menu)) {
        // Any text item fails here, since picker items must all be owner-drawn windows.
        EXPECT_EQ((UINT)MFT_OWNERDRAW, e.type) << "the picker has window items only";
        out.push_back({(int)e.data, e.id});
    }
    return out;
}

bool Listed(HMENU menu, int id)
{
    for (auto &p : MenuIds(menu))
        if (p.first == id)
            return true;
    return false;
}

// Another window on this desktop that the picker would take spoils the
// cases that need a desktop of our own windows only.
bool OnlyOurs(const std::vector<HWND> &ours)
{
    PickerCandidates c{};
    // Uses the picker's own collector, so the check sees exactly the windows the picker would
    // take.
    EnumWindows(CollectPickerCandidate, (LPARAM)&c);
    for (int i = 0; i < c.count; i++)
        if (std::find(ours.begin(), ours.end(), c.windows[i]) == ours.end())
            return false;
    return true;
}

struct Candidate {
    const char *label;
    const char *options;     // a test window of another program with these options
    int width, height;       // else a window of this process, restored size
    DWORD style;
    int showCmd;
    // Whether the picker must list this window.
    bool offered;
};

TEST_F(MenuTest, PickerOffersVisibleEnabledTitledWindowsOfSomeSize)
{
    const Candidate table[] = {
        {"ordinary", "", 0, 0, 0, 0, true},
        {"pop-up", "/popup", 0, 0, 0, 0, false},
        {"disabled", "/disabled", 0, 0, 0, 0, false},
        {"hidden", "/hidden", 0, 0, 0, 0, false},
        {"", "", 0, 0, 0, 0, false},                      // title emptied by TW_SETTITLE 0
        {"tiny", "/tiny", 0, 0, 0, 0, false},
        {"minimized", "/min", 0, 0, 0, 0, true},
        {"11x11", nullptr, 11, 11, 0, SW_SHOWNOACTIVATE, true},
        {"10x10", nullptr, 10, 10, 0, SW_SHOWNOACTIVATE, false},
        {"10 wide", nullptr, 10, 200, 0, SW_SHOWNOACTIVATE, false},
        {"10 high", nullptr, 200, 10, 0, SW_SHOWNOACTIVATE, false},
        {"minimized 11x11", nullptr, 11, 11, 0, SW_SHOWMINNOACTIVE, true},
        {"minimized 10x10", nullptr, 10, 10, 0, SW_SHOWMINNOACTIVE, false},
        {"local pop-up", nullptr, 200, 100, WS_POPUP, SW_SHOWNOACTIVATE, false},
        {"local disabled", nullptr, 200, 100, WS_DISABLED, SW_SHOWNOACTIVATE, false},
        {"local hidden", nullptr, 200, 100, 0, SW_HIDE, false},
        {"", nullptr, 200, 100, 0, SW_SHOWNOACTIVATE, false},
    };
    std::vector<HWND> hwnds, locals;
    for (auto &c : table) {
        HWND w;
        if (c.options) {
            // The title is quoted so labels with spaces stay one option; an empty label starts as
            // untitled and is emptied afterwards.
            w = Start(std::string("/title=\"") + (c.label[0] ? c.label : "untitled") + "\" " + c.options);
            ASSERT_TRUE(w) << c.label;
            if (!c.label[0])
                SendMessageA(w, TW_SETTITLE, 0, 0);
        } else {
            w = MakeLocalWindow(c.label, c.width, c.height, c.style, c.showCmd);
            ASSERT_TRUE(w) << c.label;
            locals.push_back(w);
            WINDOWPLACEMENT wp{};
            wp.length = sizeof wp;
            GetWindowPlacement(w, &wp);
            // The restored size and minimized state are checked first, so a failure below is not a
            // window built wrongly.
            ASSERT_EQ(c.width, wp.rcNormalPosition.right - wp.rcNormalPosition.left) << c.label;
            ASSERT_EQ(c.height, wp.rcNormalPosition.bottom - wp.rcNormalPosition.top) << c.label;
            ASSERT_EQ(c.showCmd == SW_SHOWMINNOACTIVE, IsIconic(w) != 0) << c.label;
        }
        hwnds.push_back(w);
    }
    HMENU menu = BuildPickerMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(menu, LastBuiltPopup);
    auto ids = PickerIds();
    for (size_t i = 0; i < hwnds.size(); i++) {
        SCOPED_TRACE(std::string(table[i].label) + (table[i].options ? " (test window)" : " (local)"));
        bool inList = ids.count(hwnds[i]) != 0;
        // The table draws the size line: 11 in both directions is enough, 10 in either is not, and
        // minimized windows follow the same cut on their restored size.
        EXPECT_EQ(table[i].offered, inList);
        if (inList) {
            // Picker ids are negative, apart from the positive tray ids.
            EXPECT_LT(ids[hwnds[i]], 0);
            EXPECT_TRUE(Listed(menu, ids[hwnds[i]]));
        }
    }
    EXPECT_EQ(0u, ids.count(main));
    for (HWND w : locals)
        DestroyWindow(w);
}

TEST_F(MenuTest, TrayedWindowsKeepTheirIdsAndZarnIsNeverListed)
{
    HWND hidden = Start("/title=HiddenTrayed");
    HWND shown = Start("/title=ShownTrayed");
    HWND plain = Start("/title=Plain");
    ASSERT_TRUE(hidden && shown && plain);
    int idHidden = Tray(hidden);
    // Trayed but left visible, so the collector still finds it.
    int idShown = TrayAddIcon(NULL, shown, GetWindowSmallIcon(shown), L"ShownTrayed");
    ASSERT_TRUE(idHidden > 1 && idShown > 1);

    HMENU menu = BuildPickerMenu();
    ASSERT_NE(nullptr, menu);
    auto ids = PickerIds();
    EXPECT_EQ(0u, ids.count(hidden));
    EXPECT_EQ(0u, ids.count(shown)) << "collected, but trayed: no picker id";
    ASSERT_EQ(1u, ids.count(plain));
    auto items = MenuIds(menu);
    std::map<int, UINT> commands(items.begin(), items.end());
    EXPECT_EQ(items.size(), commands.size()) << "every window once";
    EXPECT_EQ((UINT)(50000 + idHidden), commands[idHidden]);
    EXPECT_EQ((UINT)(50000 + idShown), commands[idShown]);
    // Picker windows use command 51000 minus their id: id -1 gives 51001, -2 gives 51002.
    EXPECT_EQ((UINT)(51000 - ids[plain]), commands[ids[plain]]);
    EXPECT_EQ(0u, commands.count(1)) << "Zarn's own record";

    // Every qualifying window trayed: the picker list empties.
    if (!OnlyOurs({shown, plain}))
        GTEST_SKIP() << "another window on this desktop";
    // With plain hidden only trayed windows qualify; the menu still lists both trayed windows,
    // hence two items with an empty picker list.
    ShowWindow(plain, SW_HIDE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(plain); }));
    HMENU next = BuildPickerMenu();
    EXPECT_FALSE(IsMenu(menu)) << "the previous popup is destroyed";
    EXPECT_EQ(0, PickerListCount());
    EXPECT_EQ(nullptr, PickerListHead());
    items = MenuIds(next);
    ASSERT_EQ(2u, items.size());
}

TEST_F(MenuTest, PickerIdsFollowZOrderWhileTheMenuIsSortedByTitle)
{
    HWND a = Start("/title=Apple");
    HWND b = Start("/title=Banana");
    HWND c = Start("/title=Cherry");
    ASSERT_TRUE(a && b && c);
    // c ends on top, a lowest; raised again while a late activation of one
    // of them (its own start, still under way) may reorder them.
    ASSERT_TRUE(WaitUntil([&] {
        for (HWND w : {a, b, c})
            SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return GetWindow(c, GW_HWNDNEXT) == b && GetWindow(b, GW_HWNDNEXT) == a;
    }));

    HMENU menu = BuildPickerMenu();
    ASSERT_NE(nullptr, menu);
    auto ids = PickerIds();
    // Ids count down from -1 in Z order from the top, so each window's id is one above the window
    // below it.
    EXPECT_EQ(ids[b] - 1, ids[a]);
    EXPECT_EQ(ids[c] - 1, ids[b]);
    if (OnlyOurs({a, b, c})) {
        EXPECT_EQ(-1, ids[c]) << "topmost window first";
    }
    // The list itself runs in enumeration order.
    int expect = -1;
    for (const TrayEntry *e = PickerListHead(); e; e = e->next)
        EXPECT_EQ(expect--, e->id);
    // After the loop expect is one below the last id, so -expect - 1 is the entry count: three
    // entries leave expect at -4.
    EXPECT_EQ(-expect - 1, PickerListCount());

    auto items = MenuIds(menu);
    ASSERT_EQ(3u, items.size());
    // The menu sorts by title, Apple, Banana, Cherry, whatever their ids.
    EXPECT_EQ(ids[a], items[0].first);
    EXPECT_EQ(ids[b], items[1].first);
    EXPECT_EQ(ids[c], items[2].first);
}

TEST_F(MenuTest, EmptyEnumerationKeepsThePreviousPickerList)
{
    HWND w = Start("/title=Kept");
    ASSERT_TRUE(w);
    if (!OnlyOurs({w}))
        GTEST_SKIP() << "another window on this desktop";
    ShowWindow(w, SW_HIDE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }));
    // With nothing collected and no list kept, no popup is built and LastBuiltPopup is null.
    EXPECT_EQ(nullptr, BuildPickerMenu()) << "nothing to list at all";
    EXPECT_EQ(nullptr, LastBuiltPopup);

    ShowWindow(w, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; }));
    HMENU first = BuildPickerMenu();
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1, PickerListCount());
    EXPECT_EQ(w, PickerListHead()->window);

    ShowWindow(w, SW_HIDE);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }));
    // An enumeration that finds nothing keeps the list from the build before, so the hidden window
    // stays listed with id -1, command 51000 - (-1).
    HMENU second = BuildPickerMenu();
    ASSERT_NE(nullptr, second) << "the kept entry is still listed";
    ASSERT_EQ(1, PickerListCount());
    EXPECT_EQ(w, PickerListHead()->window);
    EXPECT_EQ(-1, PickerListHead()->id);
    auto items = MenuIds(second);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(51001u, items[0].second);
}

TEST_F(MenuTest, ChoosingAPickerItemRestoresThatWindow)
{
    HWND other = Start("/title=Other");
    HWND mini = Start("/title=Mini /min");
    ASSERT_TRUE(other && mini);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(mini) != 0; }));
    int restores = Of(mini)->Restores();

    HMENU menu = BuildPickerMenu();
    ASSERT_NE(nullptr, menu);
    int id = PickerIds()[mini];
    auto items = MenuIds(menu);
    int position = -1;
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].first == id)
            position = (int)i;
    ASSERT_GE(position, 0);
    ArmWhileOpen([&](HWND menuWindow) {
        // position + 1 Down presses: the first selects item 0, so the last reaches index position.
        for (int i = 0; i <= position; i++)
            PostMenuKey(menuWindow, VK_DOWN);
        PostMenuKey(menuWindow, VK_RETURN);
        return true;
    });
    // ShowPopupMenu returns only after the menu closes, by which time the action has posted its
    // keys.
    ShowPopupMenu(main, menu, 200, 150);
    ASSERT_TRUE(RanWhileOpen());
    EXPECT_TRUE(WaitRestored(mini, restores));
    EXPECT_TRUE(WaitUntil([&] { return !IsIconic(mini); }));
    // Only the chosen window changes; the other is still not minimized.
    EXPECT_TRUE(IsIconic(other) == FALSE);
}

TEST_F(MenuTest, PickerStopsCollectingAtOneHundred)
{
    std::vector<HWND> many;
    for (int i = 0; i < 110; i++) {
        char title[32];
        wsprintfA(title, "Many %03d", i);
        many.push_back(MakeLocalWindow(title, 200, 100));
    }
    HMENU menu = BuildPickerMenu();
    ASSERT_NE(nullptr, menu);
    // Collection stops at 100 of the 110 windows, and the menu has one item per entry.
    EXPECT_EQ(100, PickerListCount());
    EXPECT_EQ(100, GetMenuItemCount(menu));
    // The first hundred in Z order, in that order.
    std::vector<HWND> zorder;
    for (HWND w = GetTopWindow(NULL); w; w = GetWindow(w, GW_HWNDNEXT))
        if (std::find(many.begin(), many.end(), w) != many.end())
            zorder.push_back(w);
    ASSERT_EQ(110u, zorder.size());
    // Other windows on the desktop could be among the first hundred, so the order is checked only
    // when the desktop holds ours alone.
    if (OnlyOurs(many)) {
        int i = 0;
        for (const TrayEntry *e = PickerListHead(); e; e = e->next, i++)
            EXPECT_EQ(zorder[i], e->window) << i;
    }
    for (HWND w : many)
        DestroyWindow(w);
}

TEST_F(MenuTest, ReplacePickerListLinksEntriesInOrder)
{
    // The handle values are only stored in the list, never used as windows.
    PickerPair pairs[3] = {{-1, (HWND)0x10}, {-2, (HWND)0x20}, {-3, (HWND)0x30}};
    // Entries are linked in array order with no hook, and the count linked is returned.
    EXPECT_EQ(3, ReplacePickerList(pairs, 3));
    ASSERT_EQ(3, PickerListCount());
    const TrayEntry *e = PickerListHead();
    for (int i = 0; i < 3; i++, e = e->next) {
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(pairs[i].id, e->id);
        EXPECT_EQ(pairs[i].window, e->window);
        EXPECT_EQ(nullptr, e->hook);
    }
    EXPECT_EQ(nullptr, e);
    // An empty array empties the list.
    EXPECT_EQ(0, ReplacePickerList(nullptr, 0));
    EXPECT_EQ(0, PickerListCount());
    EXPECT_EQ(nullptr, PickerListHead());
}

}  // namespace
