// One Zarn at a time: the mutex, the hand-over by WM_COPYDATA, exit codes.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "ZarnMsg.h"

namespace {

// A window of the test's own under Zarn's class name, standing in for a
// running Zarn so that the hand-over can be watched.
struct FakeZarn {
    struct Received {
        ULONG_PTR kind;
        DWORD cbData;
        std::string bytes;
        bool senderAlive;   // the second start was still waiting in SendMessage
    };
    static std::vector<Received> received;
    static HANDLE sender;
    static LRESULT wideAnswer;   // a Zarn that knows the wide kind answers COPYDATA_HANDLED
    HWND hwnd = nullptr;

    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_COPYDATA) {
            auto cds = (const COPYDATASTRUCT *)l;
            Received r{cds->dwData, cds->cbData,
                       std::string((const char *)cds->lpData, cds->cbData),
                       sender && WaitForSingleObject(sender, 0) == WAIT_TIMEOUT};
            received.push_back(r);
            return cds->dwData == COPYDATA_LAUNCH_WIDE ? wideAnswer : 1;
        }
        return DefWindowProcA(h, m, w, l);
    }
    FakeZarn()
    {
        received.clear();
        wideAnswer = COPYDATA_HANDLED;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = ZARN_CLASS_NAME;
        RegisterClassA(&wc);
        hwnd = CreateWindowA(ZARN_CLASS_NAME, "fake", 0, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
    }
    ~FakeZarn()
    {
        DestroyWindow(hwnd);
        UnregisterClassA(ZARN_CLASS_NAME, GetModuleHandleA(NULL));
        sender = nullptr;
    }
};
std::vector<FakeZarn::Received> FakeZarn::received;
HANDLE FakeZarn::sender;
LRESULT FakeZarn::wideAnswer;

// The bytes of a text as the hand-over carries it, its zero included.
std::string Carried(int kind, const char *text)
{
    std::string bytes;
    for (const char *p = text;; p++) {
        bytes += *p;
        if (kind == COPYDATA_LAUNCH_WIDE)
            bytes += '\0';   // ASCII in UTF-16
        if (!*p)
            break;
    }
    return bytes;
}

struct HandOverCase {
    const char *name;
    const char *args;
    int kind;               // 0: nothing may arrive
    const char *text;
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

TEST_P(HandOver, SecondStartSendsItsCommandAndExits)
{
    const HandOverCase &c = GetParam();
    FakeZarn fake;
    ASSERT_NE(nullptr, fake.hwnd);
    ZarnSandbox z;
    ASSERT_TRUE(z.Start(c.args));
    FakeZarn::sender = z.proc.pi.hProcess;
    EXPECT_EQ(0u, z.proc.Wait(15000));
    PumpFor(100);
    if (!c.kind) {
        EXPECT_TRUE(FakeZarn::received.empty());
        return;
    }
    ASSERT_EQ(1u, FakeZarn::received.size());
    const auto &r = FakeZarn::received[0];
    EXPECT_EQ((ULONG_PTR)c.kind, r.kind);
    std::string carried = Carried(c.kind, c.text);   // the zero travels too
    EXPECT_EQ(carried.size(), r.cbData);
    EXPECT_EQ(carried, r.bytes);
    EXPECT_TRUE(r.senderAlive) << "the second start must wait for the handling";
}

INSTANTIATE_TEST_SUITE_P(Table, HandOver, ::testing::Values(
    HandOverCase{"Launch", "/J notepad.exe", COPYDATA_LAUNCH_WIDE, "notepad.exe"},
    HandOverCase{"LaunchQuoted", "/J \"\\\"C:\\Program Files\\x.exe\\\" -a b\"", COPYDATA_LAUNCH_WIDE,
                 "\"C:\\Program Files\\x.exe\" -a b"},
    HandOverCase{"LaunchOnlyArgument2", "/J cmd.exe further words", COPYDATA_LAUNCH_WIDE, "cmd.exe"},
    HandOverCase{"OptionPrefix", "/Jxyz winefile", COPYDATA_LAUNCH_WIDE, "winefile"},
    HandOverCase{"Open", "/O readme.txt", 2, "readme.txt"},
    HandOverCase{"NoArguments", "", 0, ""},
    HandOverCase{"OptionWithoutCommand", "/J", 0, ""},
    HandOverCase{"LowerCase", "/j notepad.exe", 0, ""},
    HandOverCase{"Unknown", "/X notepad.exe", 0, ""}),
    [](const ::testing::TestParamInfo<HandOverCase> &i) { return std::string(i.param.name); });

// A running Zarn of an earlier kind does not know the wide command: it is
// handed the command again as ANSI text, which it does know.
TEST(HandOverFallback, EarlierZarnGetsTheAnsiCommand)
{
    FakeZarn fake;
    ASSERT_NE(nullptr, fake.hwnd);
    FakeZarn::wideAnswer = 0;
    ZarnSandbox z;
    ASSERT_TRUE(z.Start("/J notepad.exe"));
    EXPECT_EQ(0u, z.proc.Wait(15000));
    PumpFor(100);
    ASSERT_EQ(2u, FakeZarn::received.size());
    EXPECT_EQ((ULONG_PTR)COPYDATA_LAUNCH_WIDE, FakeZarn::received[0].kind);
    EXPECT_EQ((ULONG_PTR)COPYDATA_LAUNCH, FakeZarn::received[1].kind);
    EXPECT_EQ(std::string("notepad.exe") + '\0', FakeZarn::received[1].bytes);
}

TEST(Instance, TwoStartedTogetherGiveOneWindow)
{
    ZarnSandbox a, b;
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    // One of them finds the other's window and leaves with 0.
    ASSERT_TRUE(WaitUntil([&] { return !a.proc.Running() || !b.proc.Running(); }, 15000));
    ZarnSandbox &gone = a.proc.Running() ? b : a;
    ZarnSandbox &stays = a.proc.Running() ? a : b;
    EXPECT_EQ(0u, gone.proc.Wait());
    HWND w = stays.WaitWindow();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(w, FindWindowA(ZARN_CLASS_NAME, NULL));
    EXPECT_EQ(nullptr, FindWindowExA(NULL, w, ZARN_CLASS_NAME, NULL));
    char title[16] = "";
    GetWindowTextA(w, title, sizeof title);
    EXPECT_STREQ("Zarn", title);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(0u, stays.Close());
}

struct CloseCase {
    const char *name;
    UINT msg;
    WPARAM wParam;
};

class Closing : public ::testing::TestWithParam<CloseCase> {};

TEST_P(Closing, EndsZarnWithZero)
{
    ZarnSandbox z;
    ASSERT_TRUE(z.Start());
    HWND w = z.WaitWindow();
    ASSERT_NE(nullptr, w);
    PostMessageA(w, GetParam().msg, GetParam().wParam, 0);
    EXPECT_EQ(0u, z.proc.Wait());
    EXPECT_FALSE(IsWindow(w));
}

INSTANTIATE_TEST_SUITE_P(Ways, Closing, ::testing::Values(
    CloseCase{"WmClose", WM_CLOSE, 0},
    CloseCase{"ScClose", WM_SYSCOMMAND, SC_CLOSE},
    CloseCase{"Command40001", WM_COMMAND, IDM_CLOSE_ZARN}),
    [](const ::testing::TestParamInfo<CloseCase> &i) { return std::string(i.param.name); });

TEST(Instance, WithoutHookLibraryExitsZeroAndFreesTheMutex)
{
    ZarnSandbox z;
    ASSERT_TRUE(z.Start("", /*withDll=*/false));
    EXPECT_EQ(0u, z.proc.Wait());
    EXPECT_EQ(nullptr, FindWindowA(ZARN_CLASS_NAME, NULL));
    HANDLE m = CreateMutexA(NULL, FALSE, ZARN_MUTEX_NAME);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
    ReleaseMutex(m);
    CloseHandle(m);
}

TEST(Instance, FirstStartWithLongCommandRunsNormally)
{
    // The start-up copy of the command is sized to it, however long.
    ZarnSandbox z;
    std::string cmd(5000, 'x');
    ASSERT_TRUE(z.Start("/O " + cmd));
    ASSERT_NE(nullptr, z.WaitWindow());
    PumpFor(300);
    EXPECT_TRUE(z.proc.Running());
    EXPECT_EQ(0u, z.Close());
}

}  // namespace
