// The 32-bit hook helper on its own, as the 64-bit Zarn uses it: started
// with a process to live for and a window to report to, asked by sent
// messages to hook threads of 32-bit programs, whose reports then come
// straight to that window. Ends with that process, however it ends.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "ZarnHook.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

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

class Helper : public ::testing::Test {
protected:
    HWND reports = nullptr;
    Process helper;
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
        helper.Kill();
        standIn.Kill();
        DestroyWindow(reports);
    }
    std::string HelperExe() { return X86BinDir() + "ZarnHook.exe"; }
    // The helper for process pid, reporting to our window; its window once ready.
    void StartHelper(DWORD pid)
    {
        std::string cmd = "\"" + HelperExe() + "\" " + std::to_string(pid) + " " +
                          std::to_string((unsigned long)(ULONG_PTR)reports);
        ASSERT_TRUE(helper.Start(cmd)) << HelperExe() << ": build the x86 preset";
        ASSERT_EQ(0u, WaitForInputIdle(helper.pi.hProcess, 10000));
        hw = HelperWindowOf(helper.Pid());
        ASSERT_NE(nullptr, hw);
    }
    DWORD_PTR Ask(UINT msg, DWORD_PTR value)
    {
        DWORD_PTR r = 0;
        EXPECT_TRUE(SendMessageTimeoutA(hw, msg, value, 0, SMTO_ABORTIFHUNG, 5000, &r));
        return r;
    }
    void Start32BitWindow()
    {
        std::string cmd = "\"" + X86BinDir() + "testwin.exe\"";
        ASSERT_TRUE(tw.proc.Start(cmd)) << cmd;
        tw.hwnd = g_window = WaitForProcessWindow(tw.proc.Pid(), TESTWIN_CLASS);
        ASSERT_NE(nullptr, tw.hwnd);
    }
    void Settle()
    {
        DWORD_PTR r;
        SendMessageTimeoutA(tw.hwnd, WM_NULL, 0, 0, SMTO_BLOCK, 2000, &r);
        PumpFor(150);
    }
};

TEST_F(Helper, HooksA32BitThreadWhoseReportsComeStraightHere)
{
    StartHelper(GetCurrentProcessId());
    Start32BitWindow();
    DWORD_PTR hook = Ask(HELPER_START_HOOK, GetWindowThreadProcessId(tw.hwnd, NULL));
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
    EXPECT_EQ(0u, Ask(HELPER_END_HOOK, hook + 4));
    EXPECT_EQ(1u, Ask(HELPER_END_HOOK, hook));
    EXPECT_EQ(0u, Ask(HELPER_END_HOOK, hook));
    g_reports.clear();
    SendMessageA(tw.hwnd, TW_SETTITLE, 6, 0);
    Settle();
    EXPECT_EQ(0, Count(WM_COPYDATA)) << "reported after its hook ended";

    // Hooked again, it reports the window's end.
    ASSERT_NE(0u, Ask(HELPER_START_HOOK, GetWindowThreadProcessId(tw.hwnd, NULL)));
    PostMessageA(tw.hwnd, WM_CLOSE, 0, 0);
    // At the start of its destruction and at its end (WM_NCDESTROY).
    EXPECT_TRUE(WaitUntil([&] { return Count(MSG_WINDOW_DESTROYED) >= 2; }));
    Settle();
    EXPECT_EQ(2, Count(MSG_WINDOW_DESTROYED));
}

TEST_F(Helper, RefusesThreadsItCannotHook)
{
    StartHelper(GetCurrentProcessId());
    EXPECT_EQ(0u, Ask(HELPER_START_HOOK, 0));
    EXPECT_EQ(0u, Ask(HELPER_START_HOOK, 0x7ffffff0));   // no such thread
    EXPECT_TRUE(helper.Running());
}

TEST_F(Helper, EndsWithItsZarnWhenThatIsKilled)
{
    ASSERT_TRUE(standIn.Start("\"" + BinPath("testwin.exe") + "\""));
    ASSERT_NE(nullptr, WaitForProcessWindow(standIn.Pid(), TESTWIN_CLASS));
    StartHelper(standIn.Pid());
    Start32BitWindow();
    ASSERT_NE(0u, Ask(HELPER_START_HOOK, GetWindowThreadProcessId(tw.hwnd, NULL)));
    standIn.Kill();
    EXPECT_EQ(0u, helper.Wait());
    // Its hook went with it.
    SendMessageA(tw.hwnd, TW_SETTITLE, 8, 0);
    Settle();
    EXPECT_EQ(0, Count(WM_COPYDATA));
}

TEST_F(Helper, EndsAtOnceWithoutAProcessOrWindowToServe)
{
    for (const char *args : {"", " 0 0", " 4294967290 12", " 1"}) {
        std::string cmd = "\"" + HelperExe() + "\"" + args;
        ASSERT_TRUE(helper.Start(cmd));
        EXPECT_EQ(1u, helper.Wait()) << args;
    }
}

}  // namespace
