// Zarn never turns on itself and never waits on another program: a real
// zarn.exe against forged messages, its menus left with real keys and then
// hotkeys, a second right-click while a menu is open, and programs that hang
// or ask "save changes?" while Zarn goes on working.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Keep.h"
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const Keys kAltF4{MOD_ALT, VK_F4};
const DWORD kWait = 10000;

class Guard : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    RECT zwRect{};
    LONG zwStyle = 0, zwExStyle = 0;
    std::vector<std::unique_ptr<TestWindow>> windows;

    void SetUp() override
    {
        ASSERT_EQ(nullptr, FindZarnWindow()) << "another Zarn is running";
        ASSERT_TRUE(zarn.Start());
        zw = zarn.WaitWindow();
        ASSERT_NE(nullptr, zw);
        ASSERT_TRUE(WaitStartUpDone());
        GetWindowRect(zw, &zwRect);
        zwStyle = GetWindowLongA(zw, GWL_STYLE);
        zwExStyle = GetWindowLongA(zw, GWL_EXSTYLE);
        SetCursorPos(500, 360);
    }
    void TearDown() override
    {
        if (zarn.proc.Running())
            zarn.Close();
        windows.clear();
    }
    TestWindow *Open(const std::string &options)
    {
        windows.push_back(std::make_unique<TestWindow>());
        return windows.back()->Start(options) ? windows.back().get() : nullptr;
    }

    // --- Observing Zarn -------------------------------------------------------

    std::map<int, ShellIcon> Icons()
    {
        std::map<int, ShellIcon> out;
        std::string why;
        EXPECT_TRUE(ReadShellIcons(zw, &out, &why)) << why;
        return out;
    }
    bool Flush() { return FlushZarn(zw, kWait); }
    // 1 for a window in Zarn's registry (asked only of hidden windows).
    LRESULT AskRegistered(HWND w) { return ::AskRegistered(zw, w); }
    // Zarn's own icon, hidden window and running process, as they started.
    std::string ZarnIntact()
    {
        std::string out;
        if (!zarn.proc.Running() || !IsWindow(zw))
            return "Zarn has ended";
        auto icons = Icons();
        if (!icons.count(1))
            out += "no icon #1; ";
        else if (icons[1].callback != MSG_TRAY_MAIN || icons[1].tip != ZARN_WINDOW_NAME)
            out += "icon #1 is no longer Zarn's own ('" + icons[1].tip + "'); ";
        if (IsWindowVisible(zw))
            out += "Zarn's window is shown; ";
        RECT r;
        GetWindowRect(zw, &r);
        if (!EqualRect(&r, &zwRect))
            out += "Zarn's window moved or changed size; ";
        if (GetWindowLongA(zw, GWL_STYLE) != zwStyle || GetWindowLongA(zw, GWL_EXSTYLE) != zwExStyle)
            out += "Zarn's window styles changed; ";
        return out;
    }
    // A trayed window hidden, registered, and with its icon.
    std::string StillTrayed(HWND w, int id)
    {
        std::string out;
        if (IsWindowVisible(w))
            out += "trayed window shown; ";
        if (AskRegistered(w) != 1)
            out += "trayed window not registered; ";
        if (!Icons().count(id))
            out += "no icon #" + std::to_string(id) + "; ";
        return out;
    }

    // --- Driving it -------------------------------------------------------------

    bool Focus(HWND w)
    {
        for (int attempt = 0; attempt < 5; attempt++)
            if (FocusWindow(w) && WaitUntil([&] { return GetForegroundWindow() == w; }, 500))
                return true;
        return false;
    }
    bool TrayIn(HWND w)
    {
        if (!PressHotkeyOn(w, kTrayIn))
            return false;
        return WaitUntil([&] { return !IsWindowVisible(w); }, kWait);
    }
    HWND ZarnMenu() { return FindProcessWindow(zarn.proc.Pid(), "#32768", true); }
    HWND WaitMenu()
    {
        HWND menu = nullptr;
        WaitUntil([&] { return (menu = ZarnMenu()) != nullptr; }, kWait);
        return menu;
    }
    bool WaitMenuGone()
    {
        return WaitUntil([&] { return ZarnMenu() == nullptr; }, kWait);
    }
    // Keys into the open menu's own queue, as the soak drives it.
    void MenuKeys(HWND menu, std::initializer_list<UINT> keys)
    {
        for (UINT vk : keys) {
            LPARAM scan = (LPARAM)MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) << 16;
            PostMessageA(menu, WM_KEYDOWN, vk, scan | 1);
            PostMessageA(menu, WM_KEYUP, vk, scan | 1 | (3u << 30));
        }
    }
    // Opens the per-window menu for an id and leaves it: the menu keeps the id.
    bool AimWindowMenu(int id)
    {
        PostMessageA(zw, MSG_TRAY_WINDOW, (WPARAM)id, WM_RBUTTONUP);
        HWND menu = WaitMenu();
        if (!menu)
            return false;
        MenuKeys(menu, {VK_ESCAPE});
        return WaitMenuGone();
    }
};

// --- Forged messages ------------------------------------------------------------

enum Delivery { POSTED, SENT, AFTER_WINDOW_MENU_OF_ID_1 };

struct Forged {
    const char *name;
    Delivery how;
    UINT msg;
    WPARAM wParam;   // a window, named by one of these, or the value itself
    LPARAM lParam;
};
const WPARAM ZARN = (WPARAM)-2;     // Zarn's own window
const WPARAM OTHER = (WPARAM)-3;    // a window Zarn was never given
const WPARAM TRAYED = (WPARAM)-4;   // the trayed window, hidden with its icon
const WPARAM SHOWN = (WPARAM)-5;    // a trayed window shown again, its icon kept

bool Marked(HWND w) { return GetPropA(w, ZARN_MARK) != nullptr; }

class ForgedMessage : public Guard, public ::testing::WithParamInterface<Forged> {};

TEST_P(ForgedMessage, ChangesNothingOfZarn)
{
    const Forged &f = GetParam();
    TestWindow *t = Open("/title=Trayed");
    ASSERT_TRUE(t);
    ASSERT_TRUE(TrayIn(t->hwnd));
    ASSERT_EQ("", StillTrayed(t->hwnd, 2));

    TestWindow *other = f.wParam == OTHER ? Open("/title=Bystander") : nullptr;
    if (f.wParam == OTHER) {
        ASSERT_TRUE(other);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(other->hwnd) != 0; }));
    }
    TestWindow *shown = f.wParam == SHOWN ? Open("/title=Shown") : nullptr;
    int nextId = 3;
    if (f.wParam == SHOWN) {
        ASSERT_TRUE(shown);
        ASSERT_TRUE(TrayIn(shown->hwnd));
        ASSERT_EQ("", StillTrayed(shown->hwnd, 3));
        PostMessageA(zw, MSG_TRAY_WINDOW, 3, WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(shown->hwnd) && !IsIconic(shown->hwnd); }, kWait));
        nextId = 4;
    }
    HWND named = f.wParam == ZARN ? zw : f.wParam == OTHER ? other->hwnd
               : f.wParam == TRAYED ? t->hwnd : f.wParam == SHOWN ? shown->hwnd : nullptr;
    WPARAM wParam = named ? (WPARAM)named : f.wParam;
    if (f.how == AFTER_WINDOW_MENU_OF_ID_1) {
        ASSERT_TRUE(AimWindowMenu(1));
        PostMessageA(zw, f.msg, wParam, f.lParam);
    } else if (f.how == POSTED) {
        PostMessageA(zw, f.msg, wParam, f.lParam);
    } else if (f.msg == WM_COPYDATA) {
        const char text[] = "forged title";
        COPYDATASTRUCT cds{COPYDATA_TITLE, sizeof text, (void *)text};
        DWORD_PTR r;
        SendMessageTimeoutA(zw, WM_COPYDATA, wParam, (LPARAM)&cds, SMTO_NORMAL, kWait, &r);
    } else {
        DWORD_PTR r;
        SendMessageTimeoutA(zw, f.msg, wParam, f.lParam, SMTO_NORMAL, kWait, &r);
    }
    ASSERT_TRUE(Flush()) << "Zarn no longer handles its messages";
    if (named) {
        // Whatever Zarn asked of the window named has been answered (its
        // thread takes sent messages in order), and the answer handled.
        DWORD_PTR r;
        ASSERT_TRUE(SendMessageTimeoutA(named, WM_NULL, 0, 0, SMTO_NORMAL, kWait, &r)) << "the window named hangs";
        ASSERT_TRUE(Flush()) << "Zarn no longer handles its messages";
    }
    EXPECT_EQ("", ZarnIntact());
    EXPECT_EQ("", StillTrayed(t->hwnd, 2));
    if (other) {
        EXPECT_TRUE(IsWindowVisible(other->hwnd) && !IsIconic(other->hwnd)) << "the window named was touched";
        EXPECT_EQ(2u, Icons().size()) << "an icon for the window named";
    }
    if (shown) {
        EXPECT_TRUE(IsWindowVisible(shown->hwnd) && !IsIconic(shown->hwnd)) << "the shown trayed window was hidden";
        auto icons = Icons();
        EXPECT_TRUE(icons.count(3) && icons[3].tip == "Shown") << "the shown trayed window lost its icon";
        EXPECT_TRUE(Marked(shown->hwnd)) << "the shown trayed window was let go";
    }

    // The next window trayed gets the next id, and Zarn's own icon stays its own.
    TestWindow *next = Open("/title=Next");
    ASSERT_TRUE(next);
    ASSERT_TRUE(TrayIn(next->hwnd));
    EXPECT_EQ("", StillTrayed(next->hwnd, nextId));
    EXPECT_EQ("", ZarnIntact());

    // And its exit gives every window back, none left marked.
    EXPECT_EQ(0u, zarn.Close(kWait));
    std::vector<HWND> given{t->hwnd, next->hwnd};
    if (shown)
        given.push_back(shown->hwnd);
    for (HWND w : given) {
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; }, kWait)) << TitleOf(w) << " left hidden";
        EXPECT_FALSE(Marked(w)) << TitleOf(w) << " still marked";
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, ForgedMessage, ::testing::Values(
    Forged{"DestroyedReportNamingZarn", POSTED, MSG_WINDOW_DESTROYED, ZARN, 0},
    Forged{"DestroyedReportNamingTheTrayedWindow", POSTED, MSG_WINDOW_DESTROYED, TRAYED, 0},
    Forged{"DestroyedReportNamingAShownTrayedWindow", POSTED, MSG_WINDOW_DESTROYED, SHOWN, 0},
    Forged{"MinimizedReportNamingZarn", SENT, MSG_WINDOW_MINIMIZED, ZARN, 0},
    Forged{"LaunchedNamingZarn", POSTED, MSG_WINDOW_LAUNCHED, ZARN, 0},
    Forged{"LaunchedNamingAWindowNotLaunched", POSTED, MSG_WINDOW_LAUNCHED, OTHER, 0},
    Forged{"TitleReportNamingZarn", SENT, WM_COPYDATA, ZARN, 0},
    Forged{"IconReportNamingZarn", POSTED, MSG_ICON_CHANGED, ZARN, (LPARAM)1},
    Forged{"DoubleClickOnId1", POSTED, MSG_TRAY_WINDOW, 1, WM_LBUTTONDBLCLK},
    Forged{"TrayMenuItemOfId1", POSTED, WM_COMMAND, IDM_WINDOW_BASE + 1, 0},
    Forged{"SysMinimize", POSTED, WM_SYSCOMMAND, SC_MINIMIZE, 0},
    Forged{"SysMaximize", POSTED, WM_SYSCOMMAND, SC_MAXIMIZE, 0},
    Forged{"SysRestore", POSTED, WM_SYSCOMMAND, SC_RESTORE, 0},
    Forged{"RestoreId1", AFTER_WINDOW_MENU_OF_ID_1, WM_COMMAND, IDM_RESTORE, 0},
    Forged{"UntrayId1", AFTER_WINDOW_MENU_OF_ID_1, WM_COMMAND, IDM_UNTRAY, 0},
    Forged{"CloseId1", AFTER_WINDOW_MENU_OF_ID_1, WM_COMMAND, IDM_CLOSE_WINDOW, 0},
    Forged{"MinimizeId1", AFTER_WINDOW_MENU_OF_ID_1, WM_COMMAND, IDM_MINIMIZE, 0},
    Forged{"TopMostId1", AFTER_WINDOW_MENU_OF_ID_1, WM_COMMAND, IDM_TOPMOST, 0}),
    [](const ::testing::TestParamInfo<Forged> &i) { return std::string(i.param.name); });

// --- Menus, then keys ---------------------------------------------------------

enum MenuKind { TRAY_MENU, WINDOW_MENU, PICKER };
enum Action { TRAY_IN, MINIMIZE, ALT_F4 };

struct MenuKeyCase {
    const char *name;
    MenuKind menu;
    Action action;
    bool whileOpen;   // the key comes while the menu is still open
};

class MenuThenKey : public Guard, public ::testing::WithParamInterface<MenuKeyCase> {};

TEST_P(MenuThenKey, ActsOnTheWindowFocusedBeforeTheMenuAndLeavesZarnAlone)
{
    const MenuKeyCase &c = GetParam();
    TestWindow *trayed = Open("/title=Trayed");
    TestWindow *focused = Open("/title=Focused");
    ASSERT_TRUE(trayed && focused);
    ASSERT_TRUE(TrayIn(trayed->hwnd));
    HWND f = focused->hwnd;
    ASSERT_TRUE(Focus(f));

    switch (c.menu) {
    case TRAY_MENU: PostMessageA(zw, MSG_TRAY_MAIN, 1, WM_RBUTTONUP); break;
    case WINDOW_MENU: PostMessageA(zw, MSG_TRAY_WINDOW, 2, WM_RBUTTONUP); break;
    case PICKER: PressHotkey(kWinSelect); break;
    }
    HWND menu = WaitMenu();
    ASSERT_NE(nullptr, menu) << "no menu";
    if (!c.whileOpen) {
        PressKey(0, VK_ESCAPE);
        ASSERT_TRUE(WaitMenuGone());
        EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == f; }, kWait))
            << "the foreground did not come back";
    }

    switch (c.action) {
    case TRAY_IN:
        ASSERT_TRUE(PressHotkey(kTrayIn));
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(f); }, kWait)) << "not trayed";
        break;
    case MINIMIZE:
        // Under Wine a real Alt+F3 pressed into Zarn's open menu mostly
        // does not come out as a hotkey (Ctrl+Alt+F3 does): there the
        // hotkey message goes in as the system posts it.
        if (c.whileOpen)
            PostMessageA(zw, WM_HOTKEY, 0, MAKELPARAM(kMinimize.mods, kMinimize.vk));
        else
            ASSERT_TRUE(PressHotkey(kMinimize));
        EXPECT_TRUE(WaitUntil([&] { return IsIconic(f) != 0; }, kWait)) << "not minimized";
        break;
    case ALT_F4:
        ASSERT_TRUE(PressHotkey(kAltF4));
        EXPECT_NE(STILL_ACTIVE, focused->proc.Wait(kWait)) << "the focused program did not close";
        break;
    }
    if (c.whileOpen && (menu = ZarnMenu()) != nullptr) {
        MenuKeys(menu, {VK_ESCAPE});
        ASSERT_TRUE(WaitMenuGone());
    }
    ASSERT_TRUE(Flush()) << "Zarn no longer handles its messages";
    EXPECT_EQ("", ZarnIntact());
    EXPECT_EQ("", StillTrayed(trayed->hwnd, 2));
    if (c.action == TRAY_IN) {
        EXPECT_EQ(1, AskRegistered(f));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuThenKey, ::testing::Values(
    MenuKeyCase{"TrayMenuEscapeTrayIn", TRAY_MENU, TRAY_IN, false},
    MenuKeyCase{"TrayMenuEscapeMinimize", TRAY_MENU, MINIMIZE, false},
    MenuKeyCase{"TrayMenuEscapeAltF4", TRAY_MENU, ALT_F4, false},
    MenuKeyCase{"WindowMenuEscapeTrayIn", WINDOW_MENU, TRAY_IN, false},
    MenuKeyCase{"WindowMenuEscapeMinimize", WINDOW_MENU, MINIMIZE, false},
    MenuKeyCase{"WindowMenuEscapeAltF4", WINDOW_MENU, ALT_F4, false},
    MenuKeyCase{"PickerEscapeTrayIn", PICKER, TRAY_IN, false},
    MenuKeyCase{"PickerEscapeMinimize", PICKER, MINIMIZE, false},
    MenuKeyCase{"PickerEscapeAltF4", PICKER, ALT_F4, false},
    MenuKeyCase{"TrayMenuOpenTrayIn", TRAY_MENU, TRAY_IN, true},
    MenuKeyCase{"TrayMenuOpenMinimize", TRAY_MENU, MINIMIZE, true},
    MenuKeyCase{"WindowMenuOpenTrayIn", WINDOW_MENU, TRAY_IN, true},
    MenuKeyCase{"WindowMenuOpenMinimize", WINDOW_MENU, MINIMIZE, true},
    MenuKeyCase{"PickerOpenTrayIn", PICKER, TRAY_IN, true},
    MenuKeyCase{"PickerOpenMinimize", PICKER, MINIMIZE, true}),
    [](const ::testing::TestParamInfo<MenuKeyCase> &i) { return std::string(i.param.name); });

// A second right-click report (another icon) while a window's menu is open
// must not change the window the open menu acts on.
TEST_F(Guard, SecondRightClickKeepsTheOpenMenusWindow)
{
    TestWindow *a = Open("/title=A");
    TestWindow *b = Open("/title=B");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(TrayIn(a->hwnd));   // id 2
    ASSERT_TRUE(TrayIn(b->hwnd));   // id 3
    PostMessageA(zw, MSG_TRAY_WINDOW, 2, WM_RBUTTONUP);
    HWND menu = WaitMenu();
    ASSERT_NE(nullptr, menu);
    PostMessageA(zw, MSG_TRAY_WINDOW, 3, WM_RBUTTONUP);
    ASSERT_TRUE(Flush()) << "the second report was not handled while the menu was open";
    MenuKeys(menu, {VK_UP, VK_RETURN});   // the last item: take the window out of Zarn
    ASSERT_TRUE(WaitMenuGone());
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(a->hwnd) != 0; }, kWait)) << "A was not taken out";
    ASSERT_TRUE(Flush());
    EXPECT_EQ("", StillTrayed(b->hwnd, 3));
    EXPECT_EQ(0u, Icons().count(2));
}

// --- Programs that do not answer ----------------------------------------------

// Ends every process running this program file (Zarn starts some of them).
void KillProgram(const std::string &exeName)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe))
        if (lstrcmpiA(pe.szExeFile, exeName.c_str()) == 0)
            KillProcessId(pe.th32ProcessID);
    CloseHandle(snap);
}

// A running process of this program file, or 0.
DWORD ProgramPid(const std::string &exeName)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    DWORD pid = 0;
    for (BOOL ok = Process32First(snap, &pe); ok && !pid; ok = Process32Next(snap, &pe))
        if (lstrcmpiA(pe.szExeFile, exeName.c_str()) == 0)
            pid = pe.th32ProcessID;
    CloseHandle(snap);
    return pid;
}

bool WindowOfProcessShown(DWORD pid, const char *cls)
{
    return FindProcessWindow(pid, cls, true) != nullptr;
}

TEST_F(Guard, HungAndAskingProgramsHoldUpNothingElse)
{
    // Notepad with unsaved text, trayed; then asked to close: "save changes?".
    Process notepad;
    ASSERT_TRUE(notepad.Start("notepad.exe"));
    HWND n = WaitForProcessWindow(notepad.Pid(), "Notepad");
    ASSERT_NE(nullptr, n);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(n) != 0; }));
    HWND edit = FindWindowExA(n, NULL, "Edit", NULL);
    ASSERT_NE(nullptr, edit);
    SendMessageA(edit, WM_SETTEXT, 0, (LPARAM)"unsaved");
    SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
    ASSERT_TRUE(TrayIn(n));   // id 2

    TestWindow *hung = Open("/title=Hung");
    TestWindow *other = Open("/title=Other");
    TestWindow *next = Open("/title=Next");
    ASSERT_TRUE(hung && other && next);
    ASSERT_TRUE(TrayIn(hung->hwnd));    // id 3
    ASSERT_TRUE(TrayIn(other->hwnd));   // id 4
    PostMessageA(hung->hwnd, TW_HANG, 0, 0);   // for good
    ASSERT_TRUE(WaitUntil([&] {
        DWORD_PTR r;
        return !SendMessageTimeoutA(hung->hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &r);
    }));

    ASSERT_TRUE(AimWindowMenu(2));
    PostMessageA(zw, WM_COMMAND, IDM_CLOSE_WINDOW, 0);
    ASSERT_TRUE(WaitUntil([&] { return WindowOfProcessShown(notepad.Pid(), "#32770"); }, kWait))
        << "notepad did not ask";
    // Everything Zarn may do to the hung window: restore, the menu's
    // commands, always on top.
    PostMessageA(zw, MSG_TRAY_WINDOW, 3, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(AimWindowMenu(3));
    PostMessageA(zw, WM_COMMAND, IDM_TOPMOST, 0);
    PostMessageA(zw, WM_COMMAND, IDM_RESTORE, 0);
    PostMessageA(zw, WM_COMMAND, IDM_CLOSE_WINDOW, 0);

    // TrayIn on another window still works while the hung program still
    // hangs and notepad still asks: Zarn waited on neither.
    ASSERT_TRUE(PressHotkeyOn(next->hwnd, kTrayIn));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(next->hwnd); }, kWait)) << "not trayed";
    DWORD_PTR answer;
    EXPECT_FALSE(SendMessageTimeoutA(hung->hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 100, &answer))
        << "the hung program answered before TrayIn was seen done";
    EXPECT_TRUE(WindowOfProcessShown(notepad.Pid(), "#32770")) << "notepad stopped asking before TrayIn was seen done";

    // Another trayed program sets its title meanwhile, and Zarn shows it.
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeoutA(other->hwnd, TW_SETTITLE, 7, 0, SMTO_NORMAL, kWait, &r));
    EXPECT_EQ("Other 7", TitleOf(other->hwnd));
    EXPECT_TRUE(WaitUntil([&] {
        auto icons = Icons();
        return icons.count(4) && icons[4].tip == "Other 7";
    }, kWait));

    // Zarn's exit gives back every window that answers.
    EXPECT_EQ(0u, zarn.Close(kWait));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(other->hwnd) && IsWindowVisible(next->hwnd); }, kWait));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(n) != 0; }, kWait)) << "notepad, asking, not given back";
    hung->proc.Kill();
    notepad.Kill();
}

// The hook's title report waits for Zarn only for a bounded time: a trayed
// program can set its title while a launched program is still busy (which
// Zarn may be waiting for).
TEST_F(Guard, TrayedProgramSetsItsTitleWhileZarnWaitsForALaunch)
{
    TestWindow *t = Open("/title=Titled");
    ASSERT_TRUE(t);
    ASSERT_TRUE(TrayIn(t->hwnd));

    // A program that is not ready for input for 20 s, under a name of its own.
    std::string dir = MakeTempDir("busylaunch");
    const std::string exeName = "zarnbusy14.exe";
    ASSERT_TRUE(CopyFileA(BinPath("testwin.exe").c_str(), (dir + exeName).c_str(), FALSE));
    Process second;
    ASSERT_TRUE(second.Start("\"" + zarn.Exe() + "\" /J \"\\\"" + dir + exeName + "\\\" /busy=20000\"",
                             zarn.dir.c_str()));
    DWORD launched = 0;
    ASSERT_TRUE(WaitUntil([&] { return (launched = ProgramPid(exeName)) != 0; }, 30000)) << "Zarn did not launch it";
    HANDLE busy = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, launched);
    ASSERT_NE(nullptr, busy);

    PostMessageA(t->hwnd, TW_SETTITLE, 9, 0);
    EXPECT_TRUE(WaitUntil([&] { return TitleOf(t->hwnd) == "Titled 9"; }, kWait)) << "the title did not change";
    EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForInputIdle(busy, 0))
        << "the title changed only once the launched program was ready: held up by Zarn's wait";
    CloseHandle(busy);

    KillProgram(exeName);
    second.Kill();
    ASSERT_TRUE(WaitUntil([&] {
        DWORD_PTR r;
        return SendMessageTimeoutA(zw, MSG_IS_MANAGED, 0, 0, SMTO_NORMAL, 200, &r) != 0;
    }, 40000));
    EXPECT_EQ(0u, zarn.Close(kWait));
    RemoveTree(dir);
}

}  // namespace
