// The 64-bit Zarn's 32-bit hook helper is never started while start-up holds
// the instance mutex (another start waits for that mutex, and a helper's
// start may take seconds): a 32-bit window hooked meanwhile is hooked once
// the hold ends.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "Hooks.h"
#include "InProcess.h"
#include "Support.h"
#include "ZarnHook.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

HWND HelperWindow()
{
    return FindWindowExA(HWND_MESSAGE, NULL, ZARN_HELPER_CLASS, NULL);
}

// The helper beside this program, as it is beside zarn.exe.
class HelperHold : public ZarnInProcess {
protected:
    std::string dir = BinPath("x86\\");
    Process tw;

    void SetUp() override
    {
        CreateDirectoryA(dir.c_str(), NULL);
        for (const char *file : {"ZarnHook.exe", "ZarnDLL.DLL"})
            ASSERT_TRUE(CopyFileA((X86BinDir() + file).c_str(), (dir + file).c_str(), FALSE))
                << X86BinDir() << file << ": build the x86 preset";
        ZarnInProcess::SetUp();
    }
    void TearDown() override
    {
        ZarnInProcess::TearDown();   // ends the helper
        tw.Kill();
        WaitUntil([] { return !HelperWindow(); });
        for (const char *file : {"ZarnHook.exe", "ZarnDLL.DLL"})
            DeleteFileA((dir + file).c_str());
        RemoveDirectoryA(dir.c_str());
    }
    // Zarn's window got the hook's minimize report about w.
    bool Reported(HWND w)
    {
        MSG m;
        while (PeekMessageA(&m, main, MSG_WINDOW_MINIMIZED, MSG_WINDOW_MINIMIZED, PM_REMOVE))
            if ((HWND)m.wParam == w)
                return true;
        return false;
    }
};

TEST_F(HelperHold, NoHelperStartsWhileHeldAndTheHookFollowsTheHold)
{
    ASSERT_EQ(nullptr, HelperWindow()) << "a helper from before this test";
    ASSERT_TRUE(tw.Start("\"" + X86BinDir() + "testwin.exe\" /title=Held"));
    HWND w = WaitForProcessWindow(tw.Pid(), TESTWIN_CLASS);
    ASSERT_NE(nullptr, w);

    HoldHelperStarts(1);
    HGLOBAL hook = HookWindow(w);
    EXPECT_NE(nullptr, hook) << "the hook is not kept for later";
    EXPECT_EQ(nullptr, HelperWindow()) << "the helper started while held";
    HoldHelperStarts(0);
    EXPECT_TRUE(WaitUntil([] { return HelperWindow() != nullptr; })) << "no helper once the hold ended";

    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(WaitUntil([&] { return Reported(w); })) << "the window was not hooked";
    UnhookWindow(hook);
}

}  // namespace
