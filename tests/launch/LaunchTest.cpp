// "/J": Zarn starts a program and trays its main window, at a first start
// and when a second start hands the command over. Real processes throughout:
// the launched test-window programs log their main window, so that the test
// can find them, check them against Zarn and end them afterwards.
#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <stdlib.h>
#include <set>
#include <string>
#include <vector>
#include "Keep.h"
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

// One argument for a command line, quoted by the run-time's rules, so that
// Zarn's argument 2 is exactly `text`.
std::string QuoteArg(const std::string &text)
{
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : text) {
        if (c == '\\') {
            slashes++;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

DWORD WindowPid(HWND w)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid;
}

int ThreadCount(DWORD pid)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 te{};
    te.dwSize = sizeof te;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == pid)
            n++;
    CloseHandle(snap);
    return n;
}

// Programs that Zarn starts for a test; nobody else holds their handles, so
// they are found by their logs (or window class) and ended at the end. Ended
// before Zarn is closed, Zarn has no windows to give back on its way out.
struct Launches {
    std::string dir = MakeTempDir("launch");
    std::vector<std::string> logs;
    std::vector<std::string> classes;

    ~Launches()
    {
        End();
        RemoveTree(dir);
    }
    void End()
    {
        for (const std::string &log : logs) {
            if (HWND w = WindowOf(log))
                KillProcessId(WindowPid(w));
            // One that never got as far as its window (never ready).
            std::string text = ReadTextFile(log);
            size_t at = text.find("started ");
            if (at != std::string::npos)
                KillProcessId(strtoul(text.c_str() + at + 8, nullptr, 10));
        }
        for (const std::string &cls : classes)
            while (HWND w = FindWindowA(cls.c_str(), NULL)) {
                DWORD pid = WindowPid(w);
                KillProcessId(pid);
                if (IsWindow(w) && WindowPid(w) == pid)
                    break;
            }
    }
    // A test-window command with its own log; the log names the window.
    std::string Command(const char *name, const std::string &options)
    {
        std::string log = dir + name + ".log";
        logs.push_back(log);
        return "\"" + BinPath("testwin.exe") + "\" " + options + " \"/log=" + log + "\"";
    }
    std::string Log(const char *name) const { return ReadTextFile(dir + name + ".log"); }
    static HWND WindowOf(const std::string &log)
    {
        std::string text = ReadTextFile(log);
        size_t at = text.find("ready ");
        if (at == std::string::npos)
            return nullptr;
        HWND w = (HWND)(ULONG_PTR)strtoull(text.c_str() + at + 6, nullptr, 16);
        return IsWindow(w) ? w : nullptr;
    }
    HWND Window(const char *name, DWORD timeoutMs = 20000) const
    {
        HWND w = nullptr;
        WaitUntil([&] { return (w = WindowOf(dir + name + ".log")) != nullptr; }, timeoutMs);
        return w;
    }
};

// Hidden first (by Zarn, through its hook), then confirmed as registered.
bool IsTrayed(HWND zarn, HWND w)
{
    return IsWindow(w) && !IsWindowVisible(w) && AskRegistered(zarn, w) == 1;
}

// A first start with a chosen show state in its start-up information, which
// Zarn passes on to the programs it starts.
bool StartZarn(ZarnSandbox &z, const std::string &args, WORD showCmd)
{
    if (!showCmd)
        return z.Start(args);
    if (!CopyFileA(BinPath("zarn.exe").c_str(), z.Exe().c_str(), FALSE) ||
        !CopyFileA(BinPath("ZarnDLL.DLL").c_str(), (z.dir + "ZarnDLL.DLL").c_str(), FALSE))
        return false;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = showCmd;
    std::string line = "\"" + z.Exe() + "\" " + args;
    std::vector<char> cmd(line.begin(), line.end());
    cmd.push_back(0);
    return CreateProcessA(NULL, cmd.data(), NULL, NULL, FALSE, 0, NULL, z.dir.c_str(), &si,
                          &z.proc.pi) != 0;
}

enum Road { FirstStart, HandOver };

struct TrayCase {
    const char *name;
    Road road;
    const char *options;     // for the test-window program; null: Wine's notepad
    WORD showCmd;            // how the first Zarn itself is started (0: default)
    const char *logged;      // a line the program must have logged, or null
};

void PrintTo(const TrayCase &c, std::ostream *os) { *os << c.name; }

class Trays : public ::testing::TestWithParam<TrayCase> {};

TEST_P(Trays, LaunchedWindowEndsUpInTheTray)
{
    const TrayCase &c = GetParam();
    ZarnSandbox z;
    Launches launches;
    std::string command;
    if (c.options) {
        std::string options = c.options;
        if (options == "LONG")   // thousands of characters, the log option last
            options = "/pad=" + std::string(6000, 'x');
        command = launches.Command("prog", options);
    } else {
        command = "notepad.exe";
        launches.classes.push_back("Notepad");
    }

    Process second;
    if (c.road == FirstStart) {
        ASSERT_TRUE(StartZarn(z, "/J " + QuoteArg(command), c.showCmd));
    } else {
        ASSERT_TRUE(StartZarn(z, "", c.showCmd));
        ASSERT_NE(nullptr, z.WaitWindow());
        ASSERT_TRUE(second.Start("\"" + z.Exe() + "\" /J " + QuoteArg(command)));
    }
    HWND zarn = z.WaitWindow();
    ASSERT_NE(nullptr, zarn);

    if (c.road == HandOver) {
        EXPECT_EQ(0u, second.Wait(45000));
    }

    HWND w = nullptr;
    if (c.options) {
        w = launches.Window("prog");
    } else {
        WaitUntil([&] { return (w = FindWindowA("Notepad", NULL)) != nullptr; }, 20000);
    }
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(WaitUntil([&] { return IsTrayed(zarn, w); }, 20000));
    if (c.logged) {
        EXPECT_NE(std::string::npos, launches.Log("prog").find(c.logged)) << launches.Log("prog");
    }
    launches.End();
    EXPECT_EQ(0u, z.Close());
}

INSTANTIATE_TEST_SUITE_P(Table, Trays, ::testing::Values(
    TrayCase{"FirstStart", FirstStart, "", 0, nullptr},
    TrayCase{"HandOver", HandOver, "/busy=1500", 0, nullptr},
    TrayCase{"Notepad", FirstStart, nullptr, 0, nullptr},
    TrayCase{"NotepadHandOver", HandOver, nullptr, 0, nullptr},
    TrayCase{"StartedMinimized", HandOver, "/min", 0, nullptr},
    // The show state reaches the program as Zarn received it.
    TrayCase{"MinimizedByStartupInfo", FirstStart, "/cmdshow", SW_SHOWMINNOACTIVE, "size 1"},
    TrayCase{"MaximizedByStartupInfo", HandOver, "/cmdshow", SW_SHOWMAXIMIZED, "size 2"},
    TrayCase{"ShownAfterIdle", FirstStart, "/late=2000", 0, nullptr},
    TrayCase{"ShownAfterIdleHandOver", HandOver, "/late=2000", 0, nullptr},
    TrayCase{"LongCommandFirstStart", FirstStart, "LONG", 0, nullptr},
    TrayCase{"LongCommandHandOver", HandOver, "LONG", 0, nullptr}),
    [](const ::testing::TestParamInfo<TrayCase> &i) { return std::string(i.param.name); });

// Launches run side by side: each hand-over returns before its program is
// ready, and every program's window is trayed.
TEST(LaunchHandOver, SeveralAtOnceEachGetTheirWindow)
{
    ZarnSandbox z;
    Launches launches;
    ASSERT_TRUE(z.Start());
    HWND zarn = z.WaitWindow();
    ASSERT_NE(nullptr, zarn);
    const char *names[] = {"a", "b", "c"};
    for (const char *name : names) {
        Process p;
        ASSERT_TRUE(p.Start("\"" + z.Exe() + "\" /J " +
                            QuoteArg(launches.Command(name, std::string("/busy=6000 /title=") + name))));
        EXPECT_EQ(0u, p.Wait(20000));
        EXPECT_EQ(std::string::npos, launches.Log(name).find("ready"))
            << name << ": the hand-over waited for the program";
    }
    std::vector<HWND> ws;
    for (const char *name : names) {
        ws.push_back(launches.Window(name));
        ASSERT_NE(nullptr, ws.back()) << name;
    }
    EXPECT_TRUE(WaitUntil([&] {
        for (HWND w : ws)
            if (!IsTrayed(zarn, w))
                return false;
        return true;
    }, 30000));
    launches.End();
    EXPECT_EQ(0u, z.Close());
}

// A program slow to become ready (or never): Zarn answers meanwhile, a
// TrayIn of another window works, and a late window is trayed when it shows.
struct SlowCase {
    const char *name;
    Road road;
    const char *options;
    bool shows;   // within the test
};

void PrintTo(const SlowCase &c, std::ostream *os) { *os << c.name; }

class SlowStart : public ::testing::TestWithParam<SlowCase> {};

TEST_P(SlowStart, ZarnAnswersMeanwhile)
{
    const SlowCase &c = GetParam();
    ZarnSandbox z;
    Launches launches;
    TestWindow other;
    ASSERT_TRUE(other.Start("/title=Other"));
    std::string command = launches.Command("slow", c.options);
    Process second;
    if (c.road == FirstStart) {
        ASSERT_TRUE(z.Start("/J " + QuoteArg(command)));
    } else {
        ASSERT_TRUE(z.Start());
        ASSERT_NE(nullptr, z.WaitRunning());
        ASSERT_TRUE(second.Start("\"" + z.Exe() + "\" /J " + QuoteArg(command)));
        EXPECT_EQ(0u, second.Wait(20000));
    }
    HWND zarn = z.WaitWindow();
    ASSERT_NE(nullptr, zarn);
    ASSERT_TRUE(WaitStartUpDone()) << "hotkeys not registered yet";

    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(other.hwnd) != 0; }));
    // The slow program runs (and can be ended) before the key is pressed.
    ASSERT_TRUE(WaitUntil([&] { return launches.Log("slow").find("started ") != std::string::npos; }, 20000));
    ASSERT_TRUE(PressHotkeyOn(other.hwnd, kTrayIn));
    EXPECT_TRUE(WaitUntil([&] { return IsTrayed(zarn, other.hwnd); }, 20000));
    EXPECT_EQ(std::string::npos, launches.Log("slow").find("ready"))
        << "the TrayIn waited for the slow program";
    if (c.shows) {
        HWND w = launches.Window("slow", 30000);
        ASSERT_NE(nullptr, w);
        EXPECT_TRUE(WaitUntil([&] { return IsTrayed(zarn, w); }, 20000));
    }
    launches.End();
    other.proc.Kill();
    EXPECT_EQ(0u, z.Close());
}

INSTANTIATE_TEST_SUITE_P(Table, SlowStart, ::testing::Values(
    SlowCase{"NeverReadyFirstStart", FirstStart, "/busy=60000", false},
    SlowCase{"NeverReadyHandOver", HandOver, "/busy=60000", false},
    SlowCase{"ReadyAfter8sFirstStart", FirstStart, "/busy=8000", true},
    SlowCase{"ReadyAfter8sHandOver", HandOver, "/busy=8000", true}),
    [](const ::testing::TestParamInfo<SlowCase> &i) { return std::string(i.param.name); });

// The ids of the icons Zarn holds; a read that cannot be trusted fails.
std::set<UINT> IconIds(HWND zarn)
{
    std::vector<ShellIcon> icons;
    std::string why;
    EXPECT_TRUE(ReadShellIcons(zarn, &icons, &why)) << why;
    std::set<UINT> ids;
    for (const ShellIcon &i : icons)
        ids.insert(i.id);
    return ids;
}

// Anyone can post MSG_WINDOW_LAUNCHED: Zarn trays only the window its own
// launch found, and that only once. A window it did not launch stays as it
// is; the launched one, taken out of the tray, is not trayed again by a
// replay of the report.
TEST(Launch, OnlyItsOwnLaunchReportTrays)
{
    ZarnSandbox z;
    Launches launches;
    TestWindow bystander;
    ASSERT_TRUE(bystander.Start("/title=Bystander"));
    ASSERT_TRUE(z.Start());
    HWND zarn = z.WaitWindow();
    ASSERT_NE(nullptr, zarn);
    ASSERT_TRUE(WaitStartUpDone());
    HWND b = bystander.hwnd;
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(b) != 0; }));

    auto untouched = [&](HWND w) {
        std::string out;
        if (!IsWindowVisible(w) || IsIconic(w))
            out += "hidden or minimized; ";
        if (GetPropA(w, ZARN_MARK))
            out += "marked; ";
        if (IconIds(zarn) != std::set<UINT>{1})
            out += "icons other than Zarn's own; ";
        return out;
    };
    PostMessageA(zarn, MSG_WINDOW_LAUNCHED, (WPARAM)b, 0);
    ASSERT_TRUE(FlushZarn(zarn, 10000));
    EXPECT_EQ("", untouched(b)) << "a window Zarn did not launch";

    // "/J" still trays its program.
    Process second;
    ASSERT_TRUE(second.Start("\"" + z.Exe() + "\" /J " + QuoteArg(launches.Command("prog", "/title=Launched"))));
    EXPECT_EQ(0u, second.Wait(20000));
    HWND w = launches.Window("prog");
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(WaitUntil([&] { return IsTrayed(zarn, w); }, 20000));
    ASSERT_TRUE(FlushZarn(zarn, 10000));   // the icon follows the hide
    std::vector<ShellIcon> icons;
    ASSERT_TRUE(ReadShellIcons(zarn, &icons));
    UINT id = 0;
    for (const ShellIcon &i : icons)
        if (i.tip == "Launched")
            id = i.id;
    ASSERT_NE(0u, id) << "no icon for the launched window";

    // Shown (it stays registered), then taken out by the TrayIn hotkey.
    PostMessageA(zarn, MSG_TRAY_WINDOW, id, WM_LBUTTONDBLCLK);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }));
    ASSERT_TRUE(PressHotkeyOn(w, kTrayIn));
    ASSERT_TRUE(WaitUntil([&] { return IconIds(zarn).count(id) == 0; }));
    std::set<UINT> before = IconIds(zarn);
    PostMessageA(zarn, MSG_WINDOW_LAUNCHED, (WPARAM)w, 0);
    ASSERT_TRUE(FlushZarn(zarn, 10000));
    EXPECT_TRUE(IsWindowVisible(w) && !IsIconic(w)) << "the launched window, its report replayed";
    EXPECT_FALSE(GetPropA(w, ZARN_MARK));
    EXPECT_EQ(before, IconIds(zarn));

    launches.End();
    EXPECT_EQ(0u, z.Close());
}

TEST(Launch, CommandThatCannotStartReleasesZarnAtOnce)
{
    const std::string missing = QuoteArg("Z:\\no\\such\\program.exe -x");
    ZarnSandbox z;
    Launches launches;
    ASSERT_TRUE(z.Start("/J " + missing));
    HWND zarn = z.WaitWindow();
    ASSERT_NE(nullptr, zarn);

    // Well under the 30 seconds Zarn would wait for a program that started.
    Process second;
    ASSERT_TRUE(second.Start("\"" + z.Exe() + "\" /J " + missing));
    EXPECT_EQ(0u, second.Wait(10000));

    // And Zarn goes on launching.
    Process third;
    ASSERT_TRUE(third.Start("\"" + z.Exe() + "\" /J " + QuoteArg(launches.Command("ok", ""))));
    EXPECT_EQ(0u, third.Wait(45000));
    HWND w = launches.Window("ok");
    ASSERT_NE(nullptr, w);
    EXPECT_TRUE(WaitUntil([&] { return IsTrayed(zarn, w); }, 20000));
    launches.End();
    EXPECT_EQ(0u, z.Close());
}

// The programs whose windows never qualify are launched through one Zarn
// together, so that their searches overlap and the test waits the search
// time once. "/O" is launched by nobody, at a first start or handed over.
TEST(LaunchSlow, NeverTrayedAndTheWorkersEndSilently)
{
    struct Never {
        const char *name;
        const char *options;
        bool visible;
    } const never[] = {
        {"popup", "/popup /title=Popup", true},
        {"untitled", "/title=", true},
        {"hidden", "/hidden /title=Hidden", false},
        {"disabled", "/disabled /title=Disabled", true},
    };
    ZarnSandbox z;
    Launches launches;
    ASSERT_TRUE(z.Start("/O " + QuoteArg(launches.Command("openfirst", ""))));
    HWND zarn = z.WaitWindow();
    ASSERT_NE(nullptr, zarn);
    PumpFor(500);
    int baseline = ThreadCount(z.proc.Pid());
    ASSERT_GT(baseline, 0);

    auto handOver = [&](const char *mode, const std::string &command) {
        Process p;
        ASSERT_TRUE(p.Start("\"" + z.Exe() + "\" " + mode + " " + QuoteArg(command)));
        EXPECT_EQ(0u, p.Wait(45000));
    };
    handOver("/O", launches.Command("opensecond", ""));
    for (const Never &n : never)
        handOver("/J", launches.Command(n.name, n.options));
    // Hands its work to another program and ends: that program's window
    // qualifies, but it is not the process Zarn started.
    std::string target = launches.Command("target", "/title=Target");
    handOver("/J", launches.Command("handoff", QuoteArg("/handoff=" + target)));

    std::vector<HWND> windows;
    for (const Never &n : never) {
        windows.push_back(launches.Window(n.name));
        ASSERT_NE(nullptr, windows.back()) << n.name;
    }
    HWND handedTo = launches.Window("target");
    ASSERT_NE(nullptr, handedTo);

    // The workers search for a while, then all end without a word.
    EXPECT_GT(ThreadCount(z.proc.Pid()), baseline);
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount(z.proc.Pid()) <= baseline; }, 60000))
        << ThreadCount(z.proc.Pid()) << " threads, " << baseline << " before";

    for (size_t i = 0; i < windows.size(); i++) {
        SCOPED_TRACE(never[i].name);
        EXPECT_EQ(never[i].visible, IsWindowVisible(windows[i]) != FALSE);
        EXPECT_FALSE(IsIconic(windows[i]));
        EXPECT_EQ(0, AskRegistered(zarn, windows[i]));
    }
    EXPECT_TRUE(IsWindowVisible(handedTo));
    EXPECT_FALSE(IsIconic(handedTo));
    EXPECT_EQ(0, AskRegistered(zarn, handedTo));
    EXPECT_EQ(nullptr, launches.Window("openfirst", 0));
    EXPECT_EQ(nullptr, launches.Window("opensecond", 0));
    EXPECT_EQ(0u, z.Close());
}

}  // namespace
