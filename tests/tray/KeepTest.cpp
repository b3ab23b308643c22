// No trayed window is lost, end to end against the real zarn.exe: not when
// Zarn is killed and started again, fed a huge message or told to quit,
// and no icon outlives its program. Zarn's icons are read from
// Wine's notification area, its registry is asked from outside.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Keep.h"
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnHook.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

const DWORD kWait = 10000;

bool Marked(HWND w) { return GetPropA(w, ZARN_MARK) != nullptr; }

class Keep : public ::testing::Test {
protected:
    TrayWitness witness;   // "no icon left" is read beside an icon that is seen
    ZarnSandbox zarn;
    HWND zw = nullptr;
    std::vector<std::unique_ptr<TestWindow>> wins;
    Process notepad, notepad32;

    void TearDown() override
    {
        for (auto &w : wins)
            w->proc.Kill();
        notepad.Kill();
        notepad32.Kill();
    }

    // Zarn's window, once its message loop runs (start-up work included).
    bool StartZarn(bool again = false)
    {
        if (!(again ? zarn.Restart() : zarn.Start()))
            return false;
        zw = zarn.WaitRunning(60000);
        return zw != nullptr;
    }
    HWND Win(const std::string &title, const std::string &options = "")
    {
        wins.push_back(std::make_unique<TestWindow>());
        if (!wins.back()->Start("\"/title=" + title + "\" " + options))
            return nullptr;
        HWND w = wins.back()->hwnd;
        WaitUntil([&] { return IsWindowVisible(w) != 0; }, kWait);
        return w;
    }
    TestWindow &Of(HWND w)
    {
        for (auto &t : wins)
            if (t->hwnd == w)
                return *t;
        static TestWindow none;
        return none;
    }
    HWND Notepad() { return StartNotepad(notepad, "notepad.exe"); }
    HWND StartNotepad(Process &p, const char *cmd)
    {
        if (!p.Start(cmd))
            return nullptr;
        HWND w = WaitForProcessWindow(p.Pid(), "Notepad", kWait);
        WaitUntil([&] { return w && IsWindowVisible(w); }, kWait);
        return w;
    }

    std::map<int, ShellIcon> Icons()
    {
        std::map<int, ShellIcon> out;
        std::string why;
        EXPECT_TRUE(ReadShellIcons(zw, &out, &why)) << why;
        return out;
    }
    int IdOf(HWND w)
    {
        std::string title = TitleOf(w);
        for (auto &i : Icons())
            if (i.first != 1 && i.second.tip == title)
                return i.first;
        return 0;
    }
    bool HasIcon(int id)
    {
        std::vector<ShellIcon> list;
        if (!ReadShellIcons(zw, &list))
            return true;   // not known to be gone
        for (const ShellIcon &i : list)
            if ((int)i.id == id)
                return true;
        return false;
    }
    bool Flush() { return FlushZarn(zw, kWait); }
    // 1 for a window in Zarn's registry (which Zarn then hides): ask only
    // of windows that are hidden or should not be registered.
    LRESULT AskRegistered(HWND w) { return ::AskRegistered(zw, w); }
    bool Answers()
    {
        DWORD_PTR r = 0;
        return SendMessageTimeoutA(zw, MSG_IS_MANAGED, 0, 0, SMTO_ABORTIFHUNG, kWait, &r) && r == 1;
    }
    // Trays a window by the TrayIn hotkey, then waits for it to be hidden
    // with its icon.
    bool Tray(HWND w)
    {
        if (!PressHotkeyOn(w, kTrayIn))
            return false;
        return WaitUntil([&] { return !IsWindowVisible(w) && IdOf(w) != 0; }, kWait);
    }
    bool ShowTrayed(HWND w)
    {
        PostMessageA(zw, MSG_TRAY_WINDOW, (WPARAM)IdOf(w), WM_LBUTTONDBLCLK);
        return WaitUntil([&] { return IsWindowVisible(w) && !IsIconic(w); }, kWait);
    }
    // The TrayIn hotkey on a shown trayed window takes it out of the tray.
    bool Untray(HWND w)
    {
        if (!PressHotkeyOn(w, kTrayIn))
            return false;
        return WaitUntil([&] { return IdOf(w) == 0 && IsWindowVisible(w); }, kWait);
    }
    // After Zarn has ended: every window shown, none marked.
    void ExpectAllGivenBack(const std::vector<HWND> &ws)
    {
        for (HWND w : ws) {
            EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; }, kWait)) << TitleOf(w) << " left hidden";
            EXPECT_FALSE(Marked(w)) << TitleOf(w) << " still marked";
        }
    }
};

// Zarn killed with windows trayed hidden and shown: a new Zarn takes each
// back as it was, and touches nothing else.
TEST_F(Keep, KilledZarnsWindowsComeBackAsTheyWere)
{
    ASSERT_TRUE(StartZarn());
    HWND hidden = Win("Keep hidden"), shown = Win("Keep shown"), untrayed = Win("Keep untrayed");
    HWND never = Win("Keep never"), ended = Win("Keep ended"), np = Notepad();
    for (HWND w : {hidden, shown, untrayed, never, ended, np})
        ASSERT_NE(nullptr, w);
    // Where Zarn hooks both kinds of program, a 32-bit one (its title
    // told apart from the 64-bit notepad's) comes back as well.
    HWND np32 = nullptr;
    if (sizeof(void *) == 8 && zarn.HasHelper()) {
        ASSERT_NE(nullptr, np32 = StartNotepad(notepad32, "C:\\windows\\syswow64\\notepad.exe"));
        SetWindowTextA(np32, "Keep notepad32");
    } else {
        printf("no 32-bit program in this run: the helper is not beside this zarn.exe\n");
    }
    for (HWND w : {hidden, shown, untrayed, ended, np, np32})
        if (w) {
            ASSERT_TRUE(Tray(w)) << TitleOf(w);
        }
    ASSERT_TRUE(ShowTrayed(shown));
    ASSERT_TRUE(ShowTrayed(untrayed));
    ASSERT_TRUE(Untray(untrayed));
    for (HWND w : {hidden, shown, ended, np, np32})
        if (w) {
            EXPECT_TRUE(Marked(w)) << TitleOf(w);
        }
    for (HWND w : {untrayed, never})
        EXPECT_FALSE(Marked(w)) << TitleOf(w);

    zarn.proc.Kill();
    Of(ended).proc.Kill();   // a marked window whose program ends meanwhile
    EXPECT_FALSE(IsWindowVisible(hidden));
    EXPECT_TRUE(WaitUntil([] { return !FindWindowExA(HWND_MESSAGE, NULL, ZARN_HELPER_CLASS, NULL); }, kWait))
        << "the 32-bit helper outlived Zarn";

    ASSERT_TRUE(StartZarn(true));
    ASSERT_TRUE(Flush());
    std::map<int, ShellIcon> icons = Icons();
    EXPECT_EQ(np32 ? 5u : 4u, icons.size());
    for (HWND w : {hidden, shown, np, np32})
        if (w) {
            EXPECT_NE(0, IdOf(w)) << "no icon for " << TitleOf(w);
        }
    for (HWND w : {hidden, np, np32}) {
        if (!w)
            continue;
        EXPECT_FALSE(IsWindowVisible(w)) << TitleOf(w);
        EXPECT_EQ(1, AskRegistered(w)) << TitleOf(w);
    }
    for (HWND w : {shown, untrayed, never})
        EXPECT_TRUE(IsWindowVisible(w) && !IsIconic(w)) << TitleOf(w);
    for (HWND w : {untrayed, never})
        EXPECT_EQ(0, IdOf(w)) << TitleOf(w);
    EXPECT_EQ(0, AskRegistered(untrayed));
    EXPECT_EQ(0, AskRegistered(never));
    for (HWND w : {untrayed, never})
        EXPECT_FALSE(Marked(w)) << TitleOf(w);

    // They behave as trayed: hooked again, and their icons answer.
    if (np32) {
        ASSERT_TRUE(ShowTrayed(np32)) << "the 32-bit window taken back does not come back from its icon";
    }
    for (HWND w : {shown, np32}) {
        if (!w)
            continue;   // no 32-bit program in this run (said above)
        PostMessageA(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }, kWait)) << TitleOf(w) << " minimized, not hidden";
    }
    EXPECT_TRUE(ShowTrayed(hidden));
    DWORD_PTR r;
    ASSERT_TRUE(SendMessageTimeoutA(hidden, TW_SETTITLE, 5, 0, SMTO_NORMAL, kWait, &r) && r == 1);
    ASSERT_EQ("Keep hidden 5", TitleOf(hidden)) << "the program did not take its new title";
    ASSERT_TRUE(Flush());
    EXPECT_NE(0, IdOf(hidden)) << "the new title did not reach the icon";

    // A clean exit gives everything back and leaves no mark behind.
    EXPECT_EQ(0u, zarn.Close(kWait));
    ExpectAllGivenBack({hidden, shown, untrayed, never, np});
    if (np32)
        ExpectAllGivenBack({np32});
}

// Marked windows of this process, made and served by threads of their own
// (Zarn hooks each window's thread once per window: spread, they stay quick).
// The threads make and end their windows in turn: 32-bit Wine's Xlib can
// abort the process when many threads create windows at once.
struct MarkedWindows {
    static const int kThreads = 16, kPerThread = 16;
    std::vector<HWND> ws;
    HANDLE threads[kThreads] = {};
    DWORD ids[kThreads] = {};
    CRITICAL_SECTION lock;
    HANDLE made = CreateEventA(NULL, TRUE, FALSE, NULL);
    LONG pending = kThreads;

    static DWORD WINAPI Serve(LPVOID p)
    {
        MarkedWindows *m = (MarkedWindows *)p;
        HWND own[kPerThread];
        EnterCriticalSection(&m->lock);
        for (int i = 0; i < kPerThread; i++) {
            own[i] = CreateWindowExA(0, "ZarnKeepMarked", ("marked " + std::to_string(i)).c_str(),
                                     WS_OVERLAPPEDWINDOW, 40, 40, 200, 100, NULL, NULL, GetModuleHandleA(NULL),
                                     NULL);
            SetPropA(own[i], ZARN_MARK, (HANDLE)1);
            m->ws.push_back(own[i]);
        }
        LeaveCriticalSection(&m->lock);
        if (InterlockedDecrement(&m->pending) == 0)
            SetEvent(m->made);
        MSG msg;
        while (GetMessageA(&msg, NULL, 0, 0) > 0)
            DispatchMessageA(&msg);
        EnterCriticalSection(&m->lock);
        for (HWND w : own)
            DestroyWindow(w);
        LeaveCriticalSection(&m->lock);
        return 0;
    }
    MarkedWindows()
    {
        InitializeCriticalSection(&lock);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ZarnKeepMarked";
        RegisterClassA(&wc);
        for (int t = 0; t < kThreads; t++)
            threads[t] = CreateThread(NULL, 0, Serve, this, 0, &ids[t]);
        WaitForSingleObject(made, 30000);
    }
    ~MarkedWindows()
    {
        for (int t = 0; t < kThreads; t++)
            PostThreadMessageA(ids[t], WM_QUIT, 0, 0);
        WaitForMultipleObjects(kThreads, threads, TRUE, 30000);
        for (HANDLE h : threads)
            CloseHandle(h);
        CloseHandle(made);
        DeleteCriticalSection(&lock);
    }
};

// More marked windows than ids: the ones that cannot be taken back are shown.
TEST_F(Keep, WithAllIdsTakenTheRestAreShown)
{
    MarkedWindows marked;   // ids 2..254 hold 253 of them
    const int total = MarkedWindows::kThreads * MarkedWindows::kPerThread;
    ASSERT_EQ(total, (int)marked.ws.size());
    ASSERT_TRUE(StartZarn());
    ASSERT_TRUE(Flush());
    // Zarn asks for the shows; each window's own thread carries them out.
    WaitUntil([&] {
        int n = 0;
        for (HWND w : marked.ws)
            n += IsWindowVisible(w) != 0;
        return n >= total - 253;
    }, kWait);
    int shown = 0, kept = 0;
    for (HWND w : marked.ws) {
        if (IsWindowVisible(w)) {
            shown++;
            EXPECT_FALSE(Marked(w));
        } else {
            kept += Marked(w);
        }
    }
    EXPECT_EQ(total - 253, shown);
    EXPECT_EQ(253, kept);
    EXPECT_EQ(254u, Icons().size());

    // (Giving 253 windows back one by one takes a minute under Wine; the
    // clean exit is shown elsewhere. The windows end with their threads.)
    // The shell drops a dead Zarn's icons one by one and answers nobody
    // meanwhile: the next test's Zarn waits until it is done.
    zarn.proc.Kill();
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<ShellIcon> list;
        return ReadShellIcons(zw, &list) && list.empty();
    }, 120000));
}

// Whatever Zarn is fed, every trayed window is either still in its tray
// (and Zarn answers) or, if Zarn ended, shown again.
struct FeedCase {
    const char *name;
    int what;
    bool zarnEnds;
};
enum { FEED_COPYDATA, FEED_COPYDATA_TITLE, FEED_PROGRAM_TITLE, FEED_QUIT };

class KeepFeed : public Keep, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(KeepFeed, NoTrayedWindowIsLost)
{
    const FeedCase &c = GetParam();
    ASSERT_TRUE(StartZarn());
    HWND hidden = Win("Feed hidden"), shown = Win("Feed shown");
    ASSERT_TRUE(hidden && shown);
    ASSERT_TRUE(Tray(hidden));
    ASSERT_TRUE(Tray(shown));
    ASSERT_TRUE(ShowTrayed(shown));

    const size_t kHuge = 4u << 20;
    // Wine carries at most about 2 MB of data in one message between
    // processes (a larger send is never delivered): the fed data is 1 MB.
    const size_t kFed = 1u << 20;
    std::string huge(kHuge - 1, 'x');
    DWORD_PTR r;
    switch (c.what) {
    case FEED_COPYDATA:
    case FEED_COPYDATA_TITLE: {
        COPYDATASTRUCT cds{c.what == FEED_COPYDATA ? (ULONG_PTR)77 : (ULONG_PTR)COPYDATA_TITLE, (DWORD)kFed,
                           (void *)huge.c_str()};
        ASSERT_TRUE(SendMessageTimeoutA(zw, WM_COPYDATA, (WPARAM)hidden, (LPARAM)&cds, SMTO_ABORTIFHUNG, 30000, &r))
            << "the 1 MB send did not reach Zarn: " << GetLastError();
        break;
    }
    case FEED_PROGRAM_TITLE:
        ASSERT_TRUE(SendMessageTimeoutA(hidden, TW_LONGTITLE, kHuge, 0, SMTO_NORMAL, 30000, &r) && r == 1);
        ASSERT_EQ((int)kHuge, GetWindowTextLengthW(hidden)) << "the program did not take the 4 MB title";
        break;
    case FEED_QUIT:
        PostMessageA(zw, WM_QUIT, 0, 0);
        break;
    }

    if (c.zarnEnds) {
        EXPECT_EQ(0u, zarn.proc.Wait(kWait));
    } else {
        EXPECT_TRUE(zarn.proc.Running());
        ASSERT_TRUE(Answers());
        ASSERT_TRUE(Flush());
        EXPECT_FALSE(IsWindowVisible(hidden));
        EXPECT_EQ(1, AskRegistered(hidden));
        EXPECT_TRUE(IsWindowVisible(shown));
        int id = 0;
        for (auto &i : Icons())
            if (i.first != 1 && i.second.tip != "Feed shown")
                id = i.first;
        ASSERT_NE(0, id) << "the hidden window's icon has gone";
        if (c.what == FEED_PROGRAM_TITLE) {
            EXPECT_EQ(std::string(63, 'x'), Icons()[id].tip);
        }
        EXPECT_NE(0, IdOf(shown));
        EXPECT_EQ(0u, zarn.Close(kWait));
    }
    ExpectAllGivenBack({hidden, shown});
}

INSTANTIATE_TEST_SUITE_P(Feeds, KeepFeed, ::testing::Values(
    FeedCase{"CopyDataOfAMegabyte", FEED_COPYDATA, false},
    FeedCase{"TitleCopyDataOfAMegabyte", FEED_COPYDATA_TITLE, false},
    FeedCase{"ProgramSetsAFourMegabyteTitle", FEED_PROGRAM_TITLE, false},
    FeedCase{"PostedQuit", FEED_QUIT, true}),
    [](const ::testing::TestParamInfo<FeedCase> &i) { return std::string(i.param.name); });

// A trayed program killed without a word: its icon goes with it.
struct KillCase {
    const char *name;
    bool notepad;
    bool shown;
};

class KeepKill : public Keep, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KeepKill, KilledProgramTakesItsIconAlong)
{
    const KillCase &c = GetParam();
    ASSERT_TRUE(StartZarn());
    HWND w = c.notepad ? Notepad() : Win("Killed");
    HWND other = Win("Survivor");
    ASSERT_TRUE(w && other);
    ASSERT_TRUE(Tray(w));
    ASSERT_TRUE(Tray(other));
    if (c.shown) {
        ASSERT_TRUE(ShowTrayed(w));
    }
    int id = IdOf(w);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    DWORD start = GetTickCount();
    KillProcessId(pid);
    EXPECT_TRUE(WaitUntil([&] { return !HasIcon(id); }, kWait)) << "the icon outlived its program";
    printf("icon gone %lu ms after the kill\n", GetTickCount() - start);
    ASSERT_TRUE(Flush());
    EXPECT_EQ(2u, Icons().size());
    EXPECT_NE(0, IdOf(other));
    EXPECT_EQ(1, AskRegistered(other));
    EXPECT_EQ(0u, zarn.Close(kWait));
    ExpectAllGivenBack({other});
}

INSTANTIATE_TEST_SUITE_P(Programs, KeepKill, ::testing::Values(
    KillCase{"HiddenTestWindow", false, false},
    KillCase{"ShownTestWindow", false, true},
    KillCase{"HiddenNotepad", true, false}),
    [](const ::testing::TestParamInfo<KillCase> &i) { return std::string(i.param.name); });

// More trayed programs than one wait can watch (64 handles): every one
// still takes its icon along when it is killed.
TEST_F(Keep, SeventyKilledProgramsTakeTheirIconsAlong)
{
    const int kPrograms = 70;
    ASSERT_TRUE(StartZarn());
    std::vector<HWND> ws;
    for (int i = 0; i < kPrograms; i++) {
        HWND w = Win("Many " + std::to_string(i));
        ASSERT_NE(nullptr, w) << i;
        ws.push_back(w);
    }
    for (HWND w : ws) {
        ASSERT_TRUE(PressHotkeyOn(w, kTrayIn)) << TitleOf(w);
        ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }, kWait)) << TitleOf(w);
    }
    ASSERT_TRUE(Flush());
    ASSERT_EQ((size_t)kPrograms + 1, Icons().size());
    for (auto &t : wins)
        t->proc.Kill();
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<ShellIcon> list;
        return ReadShellIcons(zw, &list) && list.size() == 1;
    }, 3 * kWait)) << Icons().size() - 1 << " icons outlived their programs";
    EXPECT_TRUE(Answers());
    EXPECT_EQ(0u, zarn.Close(kWait));
}

}  // namespace
