// A window that cannot be hooked (the helper missing or refusing, the hook
// call failing, a program of higher privilege) is still hidden right after
// its minimize, and comes back like any other. The hook binding is replaced
// here by one that refuses every window (link-time seam: these four
// functions keep Zarn's own binding module out of this program).
#include <gtest/gtest.h>
#include <windows.h>
#include <vector>
#include "InProcess.h"
#include "Actions.h"
#include "Hooks.h"
#include "Main.h"
#include "Registry.h"
#include "Support.h"
#include "ZarnMsg.h"

namespace {
std::vector<HWND> g_asked;
int g_unhooked;
}  // namespace

int BindHookLibrary(void) { return 1; }
void UnbindHookLibrary(void) {}
HGLOBAL HookWindow(HWND window)
{
    g_asked.push_back(window);
    return NULL;
}
void UnhookWindow(HGLOBAL) { g_unhooked++; }
void HoldHelperStarts(int) {}
void RehookAfterHelper(DWORD) {}

namespace {

bool Has(const std::string &log, const char *text) { return log.find(text) != std::string::npos; }

class Unhooked : public ZarnInProcess {
protected:
    TestWindow tw;
    void SetUp() override
    {
        ZarnInProcess::SetUp();
        g_asked.clear();
        g_unhooked = 0;
    }
    void TearDown() override
    {
        tw.proc.Kill();
        ZarnInProcess::TearDown();
    }
    int Id() { return TrayFindId(tw.hwnd); }
    // Zarn's show requests are carried out by the window's own thread, in
    // order, before this one.
    void Settle() { SendMessageA(tw.hwnd, WM_NULL, 0, 0); }
};

TEST_F(Unhooked, HiddenRightAfterItsMinimizeAndRestoredUntrayedGivenBack)
{
    ASSERT_TRUE(tw.Start("", true));
    ASSERT_EQ(1, TrayInWindow(tw.hwnd));
    Settle();
    EXPECT_EQ(std::vector<HWND>{tw.hwnd}, g_asked) << "the registry asked for a hook";
    EXPECT_FALSE(IsWindowVisible(tw.hwnd)) << "left beside its icon";
    EXPECT_TRUE(IsIconic(tw.hwnd));
    EXPECT_TRUE(Has(tw.Log(), "size 1")) << "minimized on the way: " << tw.Log();
    int id = Id();
    ASSERT_EQ(2, id);
    EXPECT_EQ(2u, g_notify.Of(NIM_ADD).size());   // Zarn's own icon, then this one

    // A double-click shows it; its own minimize is not followed without a hook.
    SendMessageA(main, MSG_TRAY_WINDOW, id, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(tw.hwnd) && !IsIconic(tw.hwnd); }));
    EXPECT_EQ(id, Id());

    // Taken out: icon deleted, nothing to unhook.
    TrayRestoreById(id, 1);
    Settle();
    EXPECT_EQ(0, Id());
    EXPECT_TRUE(IsWindowVisible(tw.hwnd));
    ASSERT_EQ(1u, g_notify.Of(NIM_DELETE).size());
    EXPECT_EQ((UINT)id, g_notify.Of(NIM_DELETE)[0].data.uID);
    EXPECT_EQ(0, g_unhooked);

    // Trayed again, then Zarn ends: given back.
    ASSERT_EQ(1, TrayInWindow(tw.hwnd));
    Settle();
    EXPECT_FALSE(IsWindowVisible(tw.hwnd));
    CloseMain();
    Settle();
    EXPECT_TRUE(IsWindowVisible(tw.hwnd));
    EXPECT_FALSE(IsIconic(tw.hwnd));
}

TEST_F(Unhooked, AnAlreadyMinimizedWindowIsHiddenWithoutAnotherMinimize)
{
    ASSERT_TRUE(tw.Start("/min", true));
    ASSERT_TRUE(IsIconic(tw.hwnd));
    size_t mark = tw.Log().size();
    ASSERT_EQ(1, TrayInWindow(tw.hwnd));
    Settle();
    EXPECT_FALSE(IsWindowVisible(tw.hwnd));
    EXPECT_FALSE(Has(tw.Log().substr(mark), "size 1")) << tw.Log().substr(mark);
    TrayRestoreById(Id(), 0);
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(tw.hwnd) && !IsIconic(tw.hwnd); }));
}

}  // namespace
