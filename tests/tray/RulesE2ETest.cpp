// Rules in a real zarn.ini with real programs (the test window and Wine's
// notepad, of both bitnesses where the system runs both): a window that
// appears is trayed as it shows, a minimized one goes to the tray (Shift
// held keeps it on the taskbar), windows open at start-up are trayed, and
// windows no rule names are left alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const DWORD kWait = 15000;

const char kIni[] =
    "[Rule Test]\r\nClass=ZarnTestWindow\r\nTitle=Rule*\r\nWhen=Appear Minimize\r\n"
    "[Rule Pad]\r\nProgram=notepad.exe\r\nWhen=Appear Minimize\r\n"
    "[Rule Late]\r\nClass=ZarnTestWindow\r\nTitle=Early*\r\nWhen=Start Minimize\r\n"
    "[Rule Broken]\r\nWhen=Appear\r\n"
    "[Rule Typo]\r\nClass=*\r\nWhen=Apear\r\n";

enum Kind { TESTWIN_OWN, TESTWIN_OTHER, NOTEPAD_SYSTEM, NOTEPAD_WOW };

struct Program {
    const char *label;
    Kind kind;
};

class Rules : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    std::vector<Process *> procs;
    std::string why;

    ~Rules() override
    {
        for (Process *p : procs)
            delete p;
    }
    void StartZarn()
    {
        ASSERT_TRUE(zarn.WriteIni(kIni));
        ASSERT_TRUE(zarn.Start());
        zw = zarn.WaitWindow();
        ASSERT_NE(nullptr, zw);
        WaitForInputIdle(zarn.proc.pi.hProcess, 10000);
    }
    void TearDown() override
    {
        if (zarn.proc.Running()) {
            EXPECT_EQ(0u, zarn.Close());
        }
        for (Process *p : procs)
            p->Kill();
    }
    // Starts a program and returns its main window (class given), or null.
    HWND Open(Kind kind, const std::string &title = "Rule A", const std::string &extra = "")
    {
        std::string cmd;
        const char *cls = TESTWIN_CLASS;
        bool x64 = sizeof(void *) == 8;
        switch (kind) {
        case TESTWIN_OWN: cmd = "\"" + BinPath("testwin.exe") + "\""; break;
        case TESTWIN_OTHER: cmd = "\"" + X86BinDir() + "testwin.exe\""; break;
        case NOTEPAD_SYSTEM: cmd = "C:\\windows\\system32\\notepad.exe"; cls = "Notepad"; break;
        case NOTEPAD_WOW: cmd = "C:\\windows\\syswow64\\notepad.exe"; cls = "Notepad"; break;
        }
        if ((kind == TESTWIN_OTHER || kind == NOTEPAD_WOW) && !x64)
            return nullptr;
        if (kind == TESTWIN_OWN || kind == TESTWIN_OTHER)
            cmd += " \"/title=" + title + "\" " + extra;
        Process *p = new Process;
        procs.push_back(p);
        if (!p->Start(cmd))
            return nullptr;
        return WaitForProcessWindow(p->Pid(), cls, kWait);
    }
    // The icons Zarn holds for other windows, by tooltip.
    bool IconTips(std::vector<std::string> *tips)
    {
        std::vector<ShellIcon> list;
        if (!ReadShellIcons(zw, &list, &why))
            return false;
        tips->clear();
        for (const ShellIcon &i : list)
            if (i.id != 1)
                tips->push_back(i.tip);
        return true;
    }
    bool HasIconFor(HWND w, bool present = true)
    {
        std::vector<std::string> tips;
        if (!IconTips(&tips))
            return false;
        std::string t = TitleOf(w);
        bool found = false;
        for (const std::string &tip : tips)
            found |= tip == t;
        return found == present;
    }
    bool Trayed(HWND w) { return !IsWindowVisible(w) && HasIconFor(w); }
    // What the shell shows, for a failure's message.
    std::string Seen(HWND w)
    {
        std::vector<std::string> tips;
        std::string s = "window \"" + TitleOf(w) + "\" visible " + std::to_string(IsWindowVisible(w) != 0) +
                        " minimized " + std::to_string(IsIconic(w) != 0) + "; icons:";
        if (!IconTips(&tips))
            return s + " unreadable (" + why + ")";
        for (const std::string &t : tips)
            s += " \"" + t + "\"";
        return s;
    }
    bool Untouched(HWND w) { return IsWindowVisible(w) && !IsIconic(w) && HasIconFor(w, false); }
    bool OnTaskbarMinimized(HWND w) { return IsWindowVisible(w) && IsIconic(w); }
    void DoubleClickIconOf(HWND w)
    {
        std::vector<ShellIcon> list;
        ASSERT_TRUE(ReadShellIcons(zw, &list, &why)) << why;
        std::string t = TitleOf(w);
        for (const ShellIcon &i : list)
            if (i.id != 1 && i.tip == t)
                PostMessageA(zw, MSG_TRAY_WINDOW, i.id, WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }, kWait))
            << "the double-click did not bring it back";
    }
    // Everything Zarn was sent or posted before is handled once this holds.
    void Flush() { ASSERT_TRUE(FlushZarn(zw, kWait)); }
};

class RulesRoad : public Rules, public ::testing::WithParamInterface<Program> {};

// Appear, then Minimize on the same window: by system command, by Zarn's
// Minimize hotkey, and with Shift held on its minimize button.
TEST_P(RulesRoad, AppearsTrayedThenMinimizesToTheTray)
{
    StartZarn();
    HWND other = Open(TESTWIN_OWN, "Other window");
    ASSERT_NE(nullptr, other);
    HWND w = Open(GetParam().kind);
    if (!w && (GetParam().kind == TESTWIN_OTHER || GetParam().kind == NOTEPAD_WOW) && sizeof(void *) == 4)
        GTEST_SKIP() << "32-bit Windows runs one bitness of program";
    ASSERT_NE(nullptr, w);

    EXPECT_TRUE(WaitUntil([&] { return Trayed(w); }, kWait)) << "not trayed as it appeared: " << Seen(w);
    EXPECT_TRUE(Untouched(other)) << "a window no rule names was touched";

    // Brought back by the user, it stays shown.
    DoubleClickIconOf(w);
    Flush();
    EXPECT_TRUE(IsWindowVisible(w) && !IsIconic(w)) << "trayed again after the user brought it back";

    // Minimized by its system command: back in the tray.
    PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return Trayed(w); }, kWait)) << "minimized, but not trayed";
    DoubleClickIconOf(w);

    // Taken out of the tray by the TrayIn hotkey, then minimized by Zarn's
    // Minimize hotkey: the rule trays it again.
    ASSERT_TRUE(PressHotkeyOn(w, kTrayIn));
    EXPECT_TRUE(WaitUntil([&] { return HasIconFor(w, false); }, kWait)) << "TrayIn did not take it out";
    ASSERT_TRUE(PressHotkeyOn(w, kMinimize));
    EXPECT_TRUE(WaitUntil([&] { return Trayed(w); }, kWait)) << "Minimize hotkey: not trayed";

    // The other program's window is minimized as usual.
    PostMessageA(other, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(other) != 0; }, kWait));
    Flush();
    EXPECT_TRUE(OnTaskbarMinimized(other) && HasIconFor(other, false)) << "a window no rule names was trayed";
}

INSTANTIATE_TEST_SUITE_P(Programs, RulesRoad,
                         ::testing::Values(Program{"TestWindowOwnBitness", TESTWIN_OWN},
                                           Program{"TestWindowOtherBitness", TESTWIN_OTHER},
                                           Program{"Notepad", NOTEPAD_SYSTEM}, Program{"NotepadWow64", NOTEPAD_WOW}),
                         [](const ::testing::TestParamInfo<Program> &i) { return std::string(i.param.label); });

void ShiftKey(bool up)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_SHIFT;
    in.ki.wScan = (WORD)MapVirtualKeyA(VK_SHIFT, MAPVK_VK_TO_VSC);
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

// The window minimized by its system command (as its button or its menu
// would), with Shift held down meanwhile when asked: pressed once the focus
// has settled, let go once the window is minimized (or gone to the tray).
bool MinimizeWithShift(HWND w, bool shift)
{
    if (!FocusWindow(w))
        return false;
    PumpFor(300);   // Wine lines its modifier keys up with the X server's after a focus change
    if (shift)
        ShiftKey(false);
    PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    bool done = WaitUntil([&] { return IsIconic(w) || !IsWindowVisible(w); }, kWait);
    if (shift)
        ShiftKey(true);
    return done;
}

TEST_F(Rules, ShiftHeldKeepsItOnTheTaskbarThisOnce)
{
    StartZarn();
    HWND w = Open(TESTWIN_OWN);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(WaitUntil([&] { return Trayed(w); }, kWait)) << "not trayed as it appeared: " << Seen(w);
    // Wine lines its Shift key up with the X server's (where it is not
    // down) when the focus moves; a press lost that way sends the window to
    // the tray, and it is tried again, counted.
    int lost = 0;
    for (int attempt = 0; attempt < 4; attempt++) {
        if (!IsWindowVisible(w))
            DoubleClickIconOf(w);
        ASSERT_TRUE(MinimizeWithShift(w, true)) << "not minimized";
        // Its later reports while minimized (activation, say) keep it there too.
        HWND own = CreateWindowA("STATIC", "focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 120, 60, NULL,
                                 NULL, NULL, NULL);
        FocusWindow(own);
        Flush();
        DestroyWindow(own);
        if (OnTaskbarMinimized(w))
            break;
        lost++;
    }
    if (lost)
        printf("Shift lost on its way %d time(s)\n", lost);
    EXPECT_TRUE(OnTaskbarMinimized(w) && HasIconFor(w)) << "Shift was held, yet it went to the tray";

    // Restored and minimized again without Shift: the tray.
    ShowWindow(w, SW_RESTORE);
    ASSERT_TRUE(WaitUntil([&] { return !IsIconic(w); }, kWait));
    ASSERT_TRUE(MinimizeWithShift(w, false));
    EXPECT_TRUE(WaitUntil([&] { return Trayed(w); }, kWait)) << "minimized without Shift, but not trayed";
}

BOOL CALLBACK CollectOfProcess(HWND h, LPARAM l)
{
    auto *v = (std::pair<DWORD, std::vector<HWND> *> *)l;
    DWORD pid = 0;
    GetWindowThreadProcessId(h, &pid);
    if (pid == v->first && GetParent(h) == NULL)
        v->second->push_back(h);
    return TRUE;
}

// Windows open before Zarn: Start rules tray them, Minimize rules watch
// them, the rest stay as they are. Many windows appearing at once are all
// trayed.
TEST_F(Rules, StartTraysOpenWindowsAndManyAppearAtOnce)
{
    HWND early = Open(TESTWIN_OWN, "Early bird");
    HWND before = Open(TESTWIN_OWN, "Rule before");   // Appear and Minimize only
    HWND plain = Open(TESTWIN_OWN, "Plain");
    ASSERT_TRUE(early && before && plain);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(early) && IsWindowVisible(before); }));
    StartZarn();
    EXPECT_TRUE(WaitUntil([&] { return Trayed(early); }, kWait)) << "not trayed at start-up " << why;
    Flush();
    EXPECT_TRUE(Untouched(before)) << "an Appear rule trayed a window that was there before Zarn";
    EXPECT_TRUE(Untouched(plain));
    PostMessageA(before, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(WaitUntil([&] { return Trayed(before); }, kWait)) << "open before Zarn, minimized: not trayed";

    // Fifty windows of one program, shown one right after the other.
    Process *p = new Process;
    procs.push_back(p);
    ASSERT_TRUE(p->Start("\"" + BinPath("testwin.exe") + "\" \"/title=Rule many\" /count=50"));
    std::vector<HWND> many;
    std::pair<DWORD, std::vector<HWND> *> search(p->Pid(), &many);
    ASSERT_TRUE(WaitUntil([&] {
        many.clear();
        EnumWindows(CollectOfProcess, (LPARAM)&search);
        return many.size() >= 50;
    }, kWait)) << many.size() << " windows";
    int trayed = 0;
    WaitUntil([&] {
        std::vector<std::string> tips;
        if (!IconTips(&tips))
            return false;
        trayed = 0;
        for (const std::string &t : tips)
            trayed += t.compare(0, 9, "Rule many") == 0;
        return trayed == 50;
    }, 30000);
    EXPECT_EQ(50, trayed) << why;
    int shown = 0;
    WaitUntil([&] {
        shown = 0;
        for (HWND h : many)
            shown += IsWindowVisible(h) != 0;
        return shown == 0;
    }, kWait);
    EXPECT_EQ(0, shown) << "windows left shown";
    EXPECT_TRUE(Untouched(plain));
}

// A window trayed by a rule is marked like any other: a Zarn killed and
// started again takes it back hidden, with its icon.
TEST_F(Rules, RuleTrayedWindowSurvivesZarnKilled)
{
    StartZarn();
    HWND w = Open(TESTWIN_OWN);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(WaitUntil([&] { return Trayed(w); }, kWait)) << why;
    TerminateProcess(zarn.proc.pi.hProcess, 1);
    zarn.proc.Wait();
    ASSERT_TRUE(zarn.Restart());
    zw = zarn.WaitWindow();
    ASSERT_NE(nullptr, zw);
    EXPECT_TRUE(WaitUntil([&] { return Trayed(w); }, kWait)) << "not taken back " << why;
    DoubleClickIconOf(w);
    Flush();
    EXPECT_TRUE(IsWindowVisible(w) && !IsIconic(w)) << "the taken-back window was trayed again when shown";
}

}  // namespace
