// The 32-bit hook helper on its own, as the 64-bit Zarn uses it: started
// with a process to live for, a window to report to and its end of a pipe
// that carries its orders, it hooks threads of 32-bit programs, whose
// reports then come straight to that window. It takes orders from nobody
// else, gives out handles nobody can guess, and ends with that process or
// that pipe, however they end.
#include <gtest/gtest.h>
#include <windows.h>
#include <set>
#include <string>
#include <vector>
#include "Support.h"
#include "ZarnHook.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

// The orders the helper once took as window messages, from anyone.
const UINT kOldStartHook = WM_APP + 1;   // wParam a thread
const UINT kOldEndHook = WM_APP + 2;     // wParam a handle

struct Report {
    UINT msg;
    HWND window;
    std::string text;
};
std::vector<Report> g_reports;

LRESULT CALLBACK ReportProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m) {
    case MSG_ICON_CHANGED:
    case MSG_WINDOW_DESTROYED:
    case MSG_WINDOW_MINIMIZED:
        g_reports.push_back({m, (HWND)w, ""});
        return 0;
    case WM_COPYDATA: {
        auto cds = (const COPYDATASTRUCT *)l;
        if (cds->dwData == COPYDATA_TITLE && cds->cbData)
            g_reports.push_back({m, (HWND)w, std::string((const char *)cds->lpData, cds->cbData - 1)});
        return 1;
    }
    }
    return DefWindowProcA(h, m, w, l);
}

// Reports about the test window itself (the hook covers its whole thread).
HWND g_window;
int Count(UINT msg)
{
    int n = 0;
    for (auto &r : g_reports)
        n += r.msg == msg && r.window == g_window;
    return n;
}

HWND HelperWindowOf(DWORD pid)
{
    HWND w = nullptr;
    while ((w = FindWindowExA(HWND_MESSAGE, w, ZARN_HELPER_CLASS, NULL)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid)
            return w;
    }
    return nullptr;
}

// One helper as Zarn runs it: this test holds the other end of its pipe.
struct HelperRun {
    Process proc;
    HANDLE pipe = nullptr;
    HANDLE io = nullptr;

    ~HelperRun() { ClosePipe(); }
    bool Start(const std::string &exe, DWORD pid, HWND reports)
    {
        static int count;
        std::string name = "\\\\.\\pipe\\ZarnHelperTest-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(++count);
        pipe = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 512, 512,
                                0, NULL);
        SECURITY_ATTRIBUTES sa = {sizeof sa, NULL, TRUE};
        HANDLE client = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &sa, OPEN_EXISTING, 0, NULL);
        io = CreateEventA(NULL, TRUE, FALSE, NULL);
        if (pipe == INVALID_HANDLE_VALUE || client == INVALID_HANDLE_VALUE)
            return false;
        std::string cmd = "\"" + exe + "\" " + std::to_string(pid) + " " +
                          std::to_string((unsigned long)(ULONG_PTR)reports) + " " +
                          std::to_string((unsigned long)(ULONG_PTR)client);
        bool started = proc.Start(cmd, nullptr, true);
        CloseHandle(client);
        return started;
    }
    bool Transfer(bool write, void *buffer, DWORD size)
    {
        OVERLAPPED ov{};
        ov.hEvent = io;
        DWORD n = 0;
        BOOL ok = write ? WriteFile(pipe, buffer, size, &n, &ov) : ReadFile(pipe, buffer, size, &n, &ov);
        if (!ok && GetLastError() == ERROR_IO_PENDING) {
            if (WaitForSingleObject(io, 10000) != WAIT_OBJECT_0) {
                CancelIo(pipe);
                GetOverlappedResult(pipe, &ov, &n, TRUE);
                return false;
            }
            ok = GetOverlappedResult(pipe, &ov, &n, FALSE);
        }
        return ok && n == size;
    }
    // The answer to one order; EXPECTs that there is one.
    DWORD Ask(DWORD op, DWORD value)
    {
        HelperOrder order{op, value};
        DWORD answer = 0;
        EXPECT_TRUE(Transfer(true, &order, sizeof order) && Transfer(false, &answer, sizeof answer))
            << "no answer to order " << op;
        return answer;
    }
    void ClosePipe()
    {
        if (pipe && pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
        if (io)
            CloseHandle(io);
        pipe = io = nullptr;
    }
};

class Helper : public ::testing::Test {
protected:
    HWND reports = nullptr;
    HelperRun helper;
    HWND hw = nullptr;
    Process standIn;   // a process that plays Zarn's part in living and dying
    TestWindow tw;     // the 32-bit test window

    void SetUp() override
    {
        ASSERT_EQ(8u, sizeof(void *)) << "the helper serves the 64-bit Zarn: an x64 test only";
        WNDCLASSA wc{};
        wc.lpfnWndProc = ReportProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.lpszClassName = "ZarnHelperReports";
        RegisterClassA(&wc);
        reports = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
        g_reports.clear();
    }
    void TearDown() override
    {
        tw.proc.Kill();
        helper.proc.Kill();
        standIn.Kill();
        DestroyWindow(reports);
    }
    std::string HelperExe() { return X86BinDir() + "ZarnHook.exe"; }
    // The helper for process pid, reporting to our window; its window once there.
    void StartHelper(HelperRun &run, DWORD pid)
    {
        ASSERT_TRUE(run.Start(HelperExe(), pid, reports)) << HelperExe() << ": build the x86 preset";
        ASSERT_TRUE(WaitUntil([&] { return (hw = HelperWindowOf(run.proc.Pid())) != nullptr; }));
    }
    void StartHelper(DWORD pid) { StartHelper(helper, pid); }
    void Start32BitWindow()
    {
        std::string cmd = "\"" + X86BinDir() + "testwin.exe\"";
        ASSERT_TRUE(tw.proc.Start(cmd)) << cmd;
        tw.hwnd = g_window = WaitForProcessWindow(tw.proc.Pid(), TESTWIN_CLASS);
        ASSERT_NE(nullptr, tw.hwnd);
    }
    DWORD Thread() { return GetWindowThreadProcessId(tw.hwnd, NULL); }
    void Settle()
    {
        DWORD_PTR r;
        SendMessageTimeoutA(tw.hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 2000, &r);
        PumpFor(150);
    }
    // A message to the helper's window, as anyone may send it: its answer.
    DWORD_PTR SendToHelperWindow(UINT msg, WPARAM value)
    {
        DWORD_PTR r = 0;
        EXPECT_TRUE(SendMessageTimeoutA(hw, msg, value, 0, SMTO_ABORTIFHUNG, 5000, &r));
        return r;
    }
    // Title, icon and minimize of the test window: how many reports of each.
    void ExpectEachEventReported(int times)
    {
        g_reports.clear();
        SendMessageA(tw.hwnd, TW_SETTITLE, 5, 0);
        SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
        ShowWindow(tw.hwnd, SW_MINIMIZE);
        if (times) {
            ASSERT_TRUE(WaitUntil([&] { return Count(MSG_WINDOW_MINIMIZED) >= times; }));
        }
        Settle();
        ShowWindow(tw.hwnd, SW_RESTORE);
        EXPECT_EQ(times, Count(WM_COPYDATA));
        EXPECT_EQ(times, Count(MSG_ICON_CHANGED));
        EXPECT_EQ(times, Count(MSG_WINDOW_MINIMIZED));
    }
};

TEST_F(Helper, HooksA32BitThreadWhoseReportsComeStraightHere)
{
    StartHelper(GetCurrentProcessId());
    Start32BitWindow();
    DWORD hook = helper.Ask(HELPER_HOOK, Thread());
    ASSERT_NE(0u, hook);

    SendMessageA(tw.hwnd, TW_SETTITLE, 5, 0);
    SendMessageA(tw.hwnd, TW_SETICON, 0, 0);
    ShowWindow(tw.hwnd, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([&] { return Count(WM_COPYDATA) && Count(MSG_ICON_CHANGED) && Count(MSG_WINDOW_MINIMIZED); }))
        << "title " << Count(WM_COPYDATA) << ", icon " << Count(MSG_ICON_CHANGED) << ", minimized "
        << Count(MSG_WINDOW_MINIMIZED);
    for (auto &r : g_reports) {
        if (r.msg == WM_COPYDATA) {
            EXPECT_EQ("Zarn Test Window 5", r.text);
        }
    }

    // Ended: once, and only what it gave out.
    EXPECT_EQ(0u, helper.Ask(HELPER_UNHOOK, hook + 1));
    EXPECT_EQ(0u, helper.Ask(HELPER_UNHOOK, hook ^ 0x80000000));
    EXPECT_EQ(1u, helper.Ask(HELPER_UNHOOK, hook));
    EXPECT_EQ(0u, helper.Ask(HELPER_UNHOOK, hook));
    EXPECT_EQ(0u, helper.Ask(7, hook)) << "an order it does not know";
    g_reports.clear();
    SendMessageA(tw.hwnd, TW_SETTITLE, 6, 0);
    Settle();
    EXPECT_EQ(0, Count(WM_COPYDATA)) << "reported after its hook ended";

    // Hooked again, it reports the window's end.
    ASSERT_NE(0u, helper.Ask(HELPER_HOOK, Thread()));
    PostMessageA(tw.hwnd, WM_CLOSE, 0, 0);
    // At the start of its destruction and at its end (WM_NCDESTROY).
    EXPECT_TRUE(WaitUntil([&] { return Count(MSG_WINDOW_DESTROYED) >= 2; }));
    Settle();
    EXPECT_EQ(2, Count(MSG_WINDOW_DESTROYED));
}

// Handles follow no order: many hooks on one thread, none next to another.
TEST_F(Helper, HandlesCannotBeGuessedFromOneAnother)
{
    StartHelper(GetCurrentProcessId());
    Start32BitWindow();
    std::set<DWORD> given;
    for (int i = 0; i < 40; i++) {
        DWORD h = helper.Ask(HELPER_HOOK, Thread());
        ASSERT_NE(0u, h);
        given.insert(h);
    }
    ASSERT_EQ(40u, given.size()) << "a handle given out twice";
    int neighbours = 0;
    for (DWORD h : given)
        neighbours += given.count(h + 1) + given.count(h + 4) + given.count(h + 8) + given.count(h + 16);
    EXPECT_EQ(0, neighbours) << "handles in a sequence: " << *given.begin() << ", " << *given.rbegin();
    for (DWORD h : given)
        EXPECT_EQ(1u, helper.Ask(HELPER_UNHOOK, h));
}

// Window messages are no orders: the old ones hook nothing and end none of
// the hooks it holds for Zarn, whatever handle is guessed.
TEST_F(Helper, TakesNoOrdersByWindowMessage)
{
    StartHelper(GetCurrentProcessId());
    Start32BitWindow();
    ASSERT_NE(0u, helper.Ask(HELPER_HOOK, Thread()));

    TestWindow other;   // a thread nobody asked the helper to hook
    std::string cmd = "\"" + X86BinDir() + "testwin.exe\"";
    ASSERT_TRUE(other.proc.Start(cmd));
    other.hwnd = WaitForProcessWindow(other.proc.Pid(), TESTWIN_CLASS);
    ASSERT_NE(nullptr, other.hwnd);
    EXPECT_EQ(0u, SendToHelperWindow(kOldStartHook, GetWindowThreadProcessId(other.hwnd, NULL)));
    for (DWORD guess = 0; guess < 64; guess++)
        EXPECT_EQ(0u, SendToHelperWindow(kOldEndHook, guess)) << guess;
    EXPECT_EQ(0u, SendToHelperWindow(WM_CLOSE, 0));

    SendMessageA(other.hwnd, TW_SETTITLE, 3, 0);
    ExpectEachEventReported(1);   // Zarn's hook is still there, alone
    for (auto &r : g_reports)
        EXPECT_NE(other.hwnd, r.window) << "a thread hooked by a window message reported " << r.msg;
    EXPECT_TRUE(helper.proc.Running());
}

TEST_F(Helper, RefusesThreadsItCannotHook)
{
    StartHelper(GetCurrentProcessId());
    EXPECT_EQ(0u, helper.Ask(HELPER_HOOK, 0));
    EXPECT_EQ(0u, helper.Ask(HELPER_HOOK, 0x7ffffff0));   // no such thread
    EXPECT_TRUE(helper.proc.Running());
}

// A helper killed, a new one in its place: the windows the first hooked
// report once per event, whether or not the first one's hooks linger.
TEST_F(Helper, ANewHelperAfterAKilledOneReportsOncePerEvent)
{
    StartHelper(GetCurrentProcessId());
    Start32BitWindow();
    ASSERT_NE(0u, helper.Ask(HELPER_HOOK, Thread()));
    ExpectEachEventReported(1);
    helper.proc.Kill();
    helper.ClosePipe();

    HelperRun second;
    StartHelper(second, GetCurrentProcessId());
    ASSERT_NE(0u, second.Ask(HELPER_HOOK, Thread()));
    ExpectEachEventReported(1);
    second.proc.Kill();
}

TEST_F(Helper, EndsWithItsZarnWhenThatIsKilled)
{
    ASSERT_TRUE(standIn.Start("\"" + BinPath("testwin.exe") + "\""));
    ASSERT_NE(nullptr, WaitForProcessWindow(standIn.Pid(), TESTWIN_CLASS));
    StartHelper(standIn.Pid());
    Start32BitWindow();
    ASSERT_NE(0u, helper.Ask(HELPER_HOOK, Thread()));
    standIn.Kill();
    EXPECT_EQ(0u, helper.proc.Wait());
    // Its hook went with it.
    SendMessageA(tw.hwnd, TW_SETTITLE, 8, 0);
    Settle();
    EXPECT_EQ(0, Count(WM_COPYDATA));
}

TEST_F(Helper, EndsWhenZarnClosesThePipe)
{
    StartHelper(GetCurrentProcessId());
    Start32BitWindow();
    ASSERT_NE(0u, helper.Ask(HELPER_HOOK, Thread()));
    helper.ClosePipe();
    EXPECT_EQ(0u, helper.proc.Wait());
    SendMessageA(tw.hwnd, TW_SETTITLE, 8, 0);
    Settle();
    EXPECT_EQ(0, Count(WM_COPYDATA));
}

TEST_F(Helper, EndsAtOnceWithoutAProcessWindowOrPipeToServe)
{
    std::string self = std::to_string(GetCurrentProcessId()) + " " +
                       std::to_string((unsigned long)(ULONG_PTR)reports);
    HANDLE file = CreateFileA((BinDir() + "ZarnHelperTest.tmp").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                              FILE_FLAG_DELETE_ON_CLOSE, NULL);
    SetHandleInformation(file, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    for (std::string args : {std::string(""), std::string(" 0 0 0"), std::string(" 4294967290 12 4"),
                             std::string(" 1"), " " + self, " " + self + " 0",
                             " " + self + " " + std::to_string((unsigned long)(ULONG_PTR)file)}) {
        std::string cmd = "\"" + HelperExe() + "\"" + args;
        ASSERT_TRUE(helper.proc.Start(cmd, nullptr, true));
        EXPECT_EQ(1u, helper.proc.Wait()) << args;
    }
    CloseHandle(file);
}

}  // namespace
