// One x64 zarn.exe, laid out as its zip unpacks, on 64-bit Windows with
// 32-bit support: 32-bit and 64-bit programs (Wine's notepad from syswow64
// and system32, both builds of the test window) go the whole road into the
// tray and back; the hooks of 32-bit programs live in the 32-bit helper,
// which ends with Zarn and is started again after it died. Without the
// helper a 32-bit window is still hidden, never left minimized by its icon.
#include <gtest/gtest.h>
#include <windows.h>
#include <map>
#include <string>
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnHook.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const int kFirstTrayedId = 2;

enum Kind { NOTEPAD32, NOTEPAD64, TESTWIN32, TESTWIN64 };

struct Program {
    const char *label;
    Kind kind;
    bool helper = true;   /* false: the x64 package without its x86 folder */
};

bool Is32Bit(HANDLE process)
{
    BOOL wow = FALSE;
    return IsWow64Process(process, &wow) && wow;
}

// The helper's message window, of whichever process; null when none runs.
HWND FindHelper() { return FindWindowExA(HWND_MESSAGE, NULL, ZARN_HELPER_CLASS, NULL); }

DWORD HelperPid()
{
    DWORD pid = 0;
    HWND w = FindHelper();
    if (w)
        GetWindowThreadProcessId(w, &pid);
    return pid;
}

class Bitness : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    Process prog;
    HWND w = nullptr;

    void StartZarn()
    {
        // The helper of the Zarn before ends after it.
        ASSERT_TRUE(WaitUntil([] { return FindHelper() == nullptr; })) << "a helper of an earlier Zarn still runs";
        ASSERT_TRUE(zarn.Start());
        zw = zarn.WaitWindow();
        ASSERT_NE(nullptr, zw);
        WaitForInputIdle(zarn.proc.pi.hProcess, 10000);   // hotkeys are registered before the loop
    }
    void SetUp() override
    {
        ASSERT_EQ(8u, sizeof(void *)) << "32-bit Windows runs one bitness of program: an x64 test only";
        StartZarn();
        if (zarn.withHelper) {
            ASSERT_TRUE(zarn.HasHelper()) << "x86\\ZarnHook.exe and the 32-bit ZarnDLL.DLL come from the x86 "
                                             "build (" << X86BinDir() << "): build both presets";
        }
    }
    void TearDown() override
    {
        if (zarn.proc.Running()) {
            EXPECT_EQ(0u, zarn.Close());
        }
        prog.Kill();
    }

    void Open(Kind kind, const std::string &options = "")
    {
        std::string cmd;
        const char *cls = TESTWIN_CLASS;
        switch (kind) {
        case NOTEPAD32: cmd = "C:\\windows\\syswow64\\notepad.exe"; cls = "Notepad"; break;
        case NOTEPAD64: cmd = "C:\\windows\\system32\\notepad.exe"; cls = "Notepad"; break;
        case TESTWIN32: cmd = "\"" + X86BinDir() + "testwin.exe\""; break;
        case TESTWIN64: cmd = "\"" + BinPath("testwin.exe") + "\""; break;
        }
        if (!options.empty())
            cmd += " " + options;
        ASSERT_TRUE(prog.Start(cmd)) << cmd << ": does this Wine run " << (kind == NOTEPAD32 || kind == TESTWIN32 ? "32" : "64")
                                     << "-bit programs? (wine32:i386, a kernel that runs i386 code)";
        ASSERT_EQ(kind == NOTEPAD32 || kind == TESTWIN32, Is32Bit(prog.pi.hProcess)) << cmd;
        w = WaitForProcessWindow(prog.Pid(), cls);
        ASSERT_NE(nullptr, w);
        ASSERT_TRUE(WaitShown());
    }

    void PressOn(HWND target, Keys k)
    {
        ASSERT_TRUE(PressHotkeyOn(target, k)) << "could not focus the window; the foreground is "
                                              << GetForegroundWindow();
    }
    bool WaitHidden() { return WaitUntil([&] { return !IsWindowVisible(w); }); }
    bool WaitShown() { return WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }); }
    void TrayByHotkey()
    {
        PressOn(w, kTrayIn);
        ASSERT_TRUE(WaitHidden()) << "TrayIn did not hide the window";
        ASSERT_TRUE(WaitUntil([&] { return HasIcon(kFirstTrayedId); })) << "hidden without its icon " << why;
        EXPECT_EQ(1, AskRegistered(zw, w)) << "hidden, but not in Zarn's registry";
    }
    // What the shell sends when the icon is double-clicked.
    void DoubleClick(int id, HWND which = nullptr)
    {
        HWND v = which ? which : w;
        PostMessageA(zw, MSG_TRAY_WINDOW, (WPARAM)id, WM_LBUTTONDBLCLK);
        ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(v) && !IsIconic(v); }))
            << "the double-click did not bring the window back";
    }
    // A trayed window shown by its icon, then minimized by its own button:
    // only its hook tells Zarn, which hides it.
    void ExpectHiddenOnMinimize(int id, HWND which)
    {
        DoubleClick(id, which);
        PostMessageA(which, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(which); })) << "minimized, but not hidden: no hook reported it";
    }
    // The trayed test window, started with /destroysend, closed: its program
    // stays, so only its hook's report takes the icon away.
    void ExpectIconGoesOnClose(int id)
    {
        PostMessageA(w, WM_CLOSE, 0, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindow(w); }));
        EXPECT_TRUE(WaitUntil([&] { return NoIcon(id); })) << "the icon of a closed window stayed " << why;
        EXPECT_TRUE(prog.Running()) << "the program ended: its end, not the hook, took the icon";
    }
    // Zarn's icons as Wine's notification area holds them; false while they
    // cannot be read (the tray's process is busy with a change).
    bool ReadIcons(std::map<int, ShellIcon> *out) { return ReadShellIcons(zw, out, &why); }
    bool HasIcon(int id, bool present = true)
    {
        std::map<int, ShellIcon> icons;
        return ReadIcons(&icons) && (icons.count(id) != 0) == present;
    }
    bool NoIcon(int id) { return HasIcon(id, false); }
    ShellIcon IconOf(int id)
    {
        std::map<int, ShellIcon> icons;
        return ReadIcons(&icons) ? icons[id] : ShellIcon();
    }
    std::string why;
};

// The road of one window, of each bitness. Without the x86 folder a 32-bit
// window gets no hook, and still it is hidden right after its minimize and
// comes back.
class Road : public Bitness, public ::testing::WithParamInterface<Program> {
protected:
    void SetUp() override
    {
        zarn.withHelper = GetParam().helper;
        Bitness::SetUp();
    }
};

TEST_P(Road, TrayRestoreMinimizeAgainUntrayAndExit)
{
    Kind kind = GetParam().kind;
    bool helper = GetParam().helper;
    Open(kind);

    TrayByHotkey();
    bool is32 = kind == NOTEPAD32 || kind == TESTWIN32;
    EXPECT_EQ(is32 && helper, FindHelper() != nullptr) << "the helper runs for 32-bit programs only, when shipped";
    if (!helper) {
        EXPECT_TRUE(IsIconic(w)) << "hidden in the minimized state";
    }

    DoubleClick(kFirstTrayedId);
    // Minimized by its own button: only the window's hook tells Zarn (a
    // window without one is hidden only by Zarn's own minimize).
    if (helper) {
        PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ASSERT_TRUE(WaitHidden()) << "minimized again, but not hidden: no hook reported it";
        DoubleClick(kFirstTrayedId);
    }

    // TrayIn on the shown window takes it out; its hook goes with it.
    PressOn(w, kTrayIn);
    ASSERT_TRUE(FlushWithTopMost(w)) << "TopMost hotkey not handled";
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_TRUE(WaitUntil([&] { return NoIcon(kFirstTrayedId); }));
    PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsIconic(w) != 0; }));
    HWND own = CreateWindowA("STATIC", "flush", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 120, 60, NULL, NULL,
                             NULL, NULL);
    ASSERT_TRUE(FocusWindow(own));
    ASSERT_TRUE(FlushWithTopMost(own)) << "TopMost hotkey not handled";   // a stale hook's report would have been handled by now
    DestroyWindow(own);
    EXPECT_TRUE(IsWindowVisible(w)) << "hidden after it was taken out of the tray";
    ShowWindow(w, SW_RESTORE);

    // Trayed once more, then Zarn ends: the window comes back.
    ASSERT_TRUE(WaitShown());
    TrayByHotkey();
    EXPECT_EQ(0u, zarn.Close());
    EXPECT_TRUE(WaitShown()) << "not given back when Zarn ended";
    if (is32) {
        EXPECT_TRUE(WaitUntil([] { return FindHelper() == nullptr; })) << "the helper outlived Zarn";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, Road,
                         ::testing::Values(Program{"Notepad32", NOTEPAD32}, Program{"Notepad64", NOTEPAD64},
                                           Program{"TestWindow32", TESTWIN32}, Program{"TestWindow64", TESTWIN64},
                                           Program{"Notepad32WithoutHelper", NOTEPAD32, false}),
                         [](const ::testing::TestParamInfo<Program> &i) { return std::string(i.param.label); });

// Title, icon, minimization and destruction of a 32-bit program reach the
// 64-bit Zarn through the helper's hook.
TEST_F(Bitness, ReportsOfA32BitProgramArrive)
{
    Open(TESTWIN32);
    TrayByHotkey();
    DoubleClick(kFirstTrayedId);
    HICON before = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (before = IconOf(kFirstTrayedId).image) != nullptr; })) << why;

    SendMessageA(w, TW_SETTITLE, 32, 0);
    EXPECT_TRUE(WaitUntil([&] { return IconOf(kFirstTrayedId).tip == "Zarn Test Window 32"; }))
        << "tip: " << IconOf(kFirstTrayedId).tip;
    SendMessageA(w, TW_SETICON, 0, 0);
    EXPECT_TRUE(WaitUntil([&] {
        HICON now = IconOf(kFirstTrayedId).image;
        return now && now != before;
    })) << "icon not renewed";
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(WaitHidden());
    PostMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return NoIcon(kFirstTrayedId); })) << "icon of a closed window left " << why;
    EXPECT_NE((DWORD)STILL_ACTIVE, prog.Wait());
}

// Killed, the helper is replaced at once by a new one, which hooks every
// 32-bit window still trayed: minimized, each is hidden again, and closed,
// its icon goes, without a new TrayIn. Windows ends a dead helper's hooks,
// Wine lets them linger: a foreign StartHook in between frees their
// entries, so that only the new helper's hooks can report.
TEST_F(Bitness, KilledHelperIsReplacedAtOnce)
{
    Open(TESTWIN32, "/destroysend=1");
    TrayByHotkey();
    Process notepad;
    ASSERT_TRUE(notepad.Start("C:\\windows\\syswow64\\notepad.exe"));
    HWND w2 = WaitForProcessWindow(notepad.Pid(), "Notepad");
    ASSERT_NE(nullptr, w2);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w2) != 0; }));
    PressOn(w2, kTrayIn);
    ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(w2) && HasIcon(kFirstTrayedId + 1); })) << why;

    DWORD first = HelperPid();
    ASSERT_NE(0u, first);
    KillProcessId(first);
    ASSERT_TRUE(WaitUntil([&] { return HelperPid() != 0 && HelperPid() != first; }))
        << "no new helper took over from the killed one";
    TestWindow foreign;
    ASSERT_TRUE(foreign.proc.Start("\"" + X86BinDir() + "testwin.exe\" \"/hookdll=" + zarn.dir + "x86\\ZarnDLL.DLL\""));
    foreign.hwnd = WaitForProcessWindow(foreign.proc.Pid(), TESTWIN_CLASS);
    ASSERT_NE(nullptr, foreign.hwnd);
    DWORD_PTR hook = 0;
    ASSERT_TRUE(SendMessageTimeoutA(foreign.hwnd, TW_STARTHOOK, 0, 0, SMTO_ABORTIFHUNG, 5000, &hook) && hook);

    ExpectHiddenOnMinimize(kFirstTrayedId + 1, w2);
    ExpectHiddenOnMinimize(kFirstTrayedId, w);
    DoubleClick(kFirstTrayedId);
    ExpectIconGoesOnClose(kFirstTrayedId);
    EXPECT_TRUE(HasIcon(kFirstTrayedId + 1));
    notepad.Kill();
}

// Another process orders the helper by window messages, as it once
// obeyed: to hook a thread of its choosing, and to end handles it guesses
// near the one it got. Nothing comes of it: Zarn's hook still reports.
TEST_F(Bitness, ForgedHelperOrdersAreRefused)
{
    Open(TESTWIN32, "/destroysend=1");
    TrayByHotkey();
    HWND helper = FindHelper();
    ASSERT_NE(nullptr, helper);
    TestWindow other;
    ASSERT_TRUE(other.proc.Start("\"" + X86BinDir() + "testwin.exe\""));
    other.hwnd = WaitForProcessWindow(other.proc.Pid(), TESTWIN_CLASS);
    ASSERT_NE(nullptr, other.hwnd);

    const UINT kOldStartHook = WM_APP + 1, kOldEndHook = WM_APP + 2;
    auto send = [&](UINT msg, WPARAM value) {
        DWORD_PTR r = 0;
        EXPECT_TRUE(SendMessageTimeoutA(helper, msg, value, 0, SMTO_ABORTIFHUNG, 5000, &r));
        return r;
    };
    DWORD_PTR got = send(kOldStartHook, GetWindowThreadProcessId(other.hwnd, NULL));
    EXPECT_EQ(0u, got) << "the helper hooked a thread for a window message";
    int ended = 0;
    for (DWORD_PTR guess = got > 0x400 ? got - 0x400 : 1; guess < got + 0x400; guess++)
        ended += send(kOldEndHook, guess) != 0;
    EXPECT_EQ(0, ended) << "handles ended for a window message";

    ExpectHiddenOnMinimize(kFirstTrayedId, w);
    DoubleClick(kFirstTrayedId);
    ExpectIconGoesOnClose(kFirstTrayedId);
}

TEST_F(Bitness, KillingZarnEndsTheHelper)
{
    Open(TESTWIN32);
    TrayByHotkey();
    DWORD pid = HelperPid();
    ASSERT_NE(0u, pid);
    HANDLE helper = OpenProcess(SYNCHRONIZE, FALSE, pid);
    ASSERT_NE(nullptr, helper);
    zarn.proc.Kill();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(helper, 10000)) << "the helper outlived a killed Zarn";
    CloseHandle(helper);
    ShowWindow(w, SW_SHOW);   // nobody gives it back now
}

}  // namespace
