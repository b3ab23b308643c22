// TrayReAddAll while the messages it lets in change the registry under it:
// the shell's call of its walk can dispatch messages sent to Zarn
// meanwhile. Here they arrive from inside that call, as the shell's
// recorder runs a step inside the add request for one record. Run under
// Wine's heap checking (WINEDEBUG=warn+heap, see CMakeLists.txt): a freed
// record is filled with a pattern, so a walk that used one would crash here.
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "InProcess.h"
#include "Main.h"
#include "Menus.h"
#include "Registry.h"
#include "ZarnMsg.h"

namespace {

// Runs once, from inside the shell's call that re-adds the icon of one id.
std::function<void()> g_duringReAdd;
int g_iconRequests;   // WM_GETICON asked of the test's windows

void ArmAt(int id, std::function<void()> step)
{
    g_duringReAdd = std::move(step);
    g_notify.during = [id](const NotifyCall &c) {
        if (c.message != NIM_ADD || (int)c.data.uID != id)
            return;
        g_notify.during = nullptr;
        auto run = std::move(g_duringReAdd);
        g_duringReAdd = nullptr;
        run();
    };
}

LRESULT CALLBACK ArmedProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_GETICON)
        g_iconRequests++;
    return DefWindowProcA(h, m, w, l);
}

const char *ArmedClass()
{
    static bool registered;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = ArmedProc;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.hIconSm = LoadIconA(NULL, (LPCSTR)IDI_QUESTION);
        wc.lpszClassName = "ZarnReAddTestWindow";
        RegisterClassExA(&wc);
        registered = true;
    }
    return "ZarnReAddTestWindow";
}

enum Step { CLOSE_ZARN, UNTRAY_ANOTHER, DESTROY_SELF_AND_OTHERS, DESTROY_DURING_ADD, DESTROY_ALL_DURING_ADD };

struct ReAddCase {
    const char *name;
    Step step;
};

class ReAdd : public ZarnInProcess, public ::testing::WithParamInterface<ReAddCase> {
protected:
    std::vector<HWND> windows;
    std::vector<int> ids;

    void SetUp() override
    {
        ZarnInProcess::SetUp();
        for (int i = 0; i < 5; i++) {
            HWND w = CreateWindowExA(0, ArmedClass(), ("w" + std::to_string(i)).c_str(), WS_OVERLAPPEDWINDOW, 50,
                                     50, 200, 120, NULL, NULL, GetModuleHandleA(NULL), NULL);
            ASSERT_NE(nullptr, w);
            windows.push_back(w);
            ids.push_back(TrayAddIcon(NULL, w, LoadIconA(NULL, (LPCSTR)IDI_QUESTION), L"w"));
        }
    }
    void TearDown() override
    {
        g_duringReAdd = nullptr;
        g_notify.during = nullptr;
        ZarnInProcess::TearDown();
        for (HWND w : windows)
            if (IsWindow(w))
                DestroyWindow(w);
    }
    // What the shell holds after the restart: the requests replayed.
    std::set<int> ShellIcons(size_t from) const
    {
        std::set<int> icons;
        for (size_t i = from; i < g_notify.calls.size(); i++) {
            const NotifyCall &c = g_notify.calls[i];
            if (c.message == NIM_ADD)
                icons.insert((int)c.data.uID);
            else if (c.message == NIM_DELETE)
                icons.erase((int)c.data.uID);
        }
        return icons;
    }
    std::set<int> Registered() const
    {
        std::set<int> out;
        for (const TrayEntry *e = TrayListHead(); e; e = e->next)
            out.insert(e->id);
        return out;
    }
    void Destroy(HWND w)
    {
        DestroyWindow(w);
        SendMessageA(main, MSG_WINDOW_DESTROYED, (WPARAM)w, 0);   // the hook's report, arriving sent
    }
};

TEST_P(ReAdd, WalkEndsAndEveryRecordLeftHasItsIconAndNoOtherIsLeft)
{
    // The walk goes from the head: windows[4] first, windows[0] last.
    HWND first = windows[4], middle = windows[2];
    switch (GetParam().step) {
    case CLOSE_ZARN:
        ArmAt(ids[2], [&] { SendMessageA(main, WM_CLOSE, 0, 0); });
        break;
    case UNTRAY_ANOTHER:   // the window's menu names windows[1], whose record is still ahead
        ArmAt(ids[2], [&] {
            SetMenuWindowId(WindowPopup, ids[1]);
            SendMessageA(main, WM_COMMAND, IDM_UNTRAY, 0);
        });
        break;
    case DESTROY_SELF_AND_OTHERS:   // one done, the one being added, one ahead
        ArmAt(ids[2], [&] {
            Destroy(first);
            Destroy(middle);
            Destroy(windows[0]);
        });
        break;
    case DESTROY_DURING_ADD:
        ArmAt(ids[2], [&] { Destroy(middle); });
        break;
    case DESTROY_ALL_DURING_ADD:
        ArmAt(ids[2], [&] {
            for (HWND w : windows)
                Destroy(w);
        });
        break;
    }
    size_t from = g_notify.calls.size();
    TrayReAddAll();

    EXPECT_EQ(nullptr, g_duringReAdd) << "the armed step ran";
    EXPECT_EQ(nullptr, g_notify.during) << "the armed step ran";
    std::set<int> registered = Registered();
    EXPECT_EQ(registered, ShellIcons(from)) << "every record left has its icon, and only those";
    switch (GetParam().step) {
    case CLOSE_ZARN:
        EXPECT_FALSE(IsWindow(main));
        EXPECT_TRUE(registered.empty());
        break;
    case UNTRAY_ANOTHER:
        EXPECT_EQ(0u, registered.count(ids[1]));
        EXPECT_TRUE(IsWindowVisible(windows[1]));
        EXPECT_EQ(5u, registered.size());
        break;
    default:
        for (HWND w : windows)
            EXPECT_EQ(IsWindow(w) != 0, TrayFindId(w) != 0);
        EXPECT_EQ(1u, registered.count(1)) << "Zarn's own icon";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ReAdd,
                         ::testing::Values(ReAddCase{"CloseOfZarn", CLOSE_ZARN},
                                           ReAddCase{"UntrayCommand", UNTRAY_ANOTHER},
                                           ReAddCase{"DestroyedWindows", DESTROY_SELF_AND_OTHERS},
                                           ReAddCase{"DestroyedDuringTheAdd", DESTROY_DURING_ADD},
                                           ReAddCase{"AllDestroyedDuringTheAdd", DESTROY_ALL_DURING_ADD}),
                         [](const ::testing::TestParamInfo<ReAddCase> &i) { return std::string(i.param.name); });

// A window trayed anew during the walk, under the id a removed record left
// free, is re-added as well: the walk knows records by id and window.
TEST_F(ReAdd, RecordTrayedAnewUnderAFreedIdIsReAdded)
{
    HWND fresh = CreateWindowExA(0, ArmedClass(), "fresh", WS_OVERLAPPEDWINDOW, 50, 50, 200, 120, NULL, NULL,
                                 GetModuleHandleA(NULL), NULL);
    windows.push_back(fresh);
    ArmAt(ids[2], [&] {
        Destroy(windows[1]);
        EXPECT_EQ(ids[1], TrayAddIcon(NULL, fresh, LoadIconA(NULL, (LPCSTR)IDI_QUESTION), L"fresh"));
    });
    size_t from = g_notify.calls.size();
    TrayReAddAll();
    EXPECT_EQ(Registered(), ShellIcons(from));
    EXPECT_EQ(ids[1], TrayFindId(fresh));
}

// The walk shows each icon with the image it had: it asks no window for its
// icon (a busy program would hold Zarn's window procedure up meanwhile).
TEST_F(ReAdd, AsksNoWindowForItsIcon)
{
    const HICON given = LoadIconA(NULL, (LPCSTR)IDI_QUESTION);
    g_iconRequests = 0;
    size_t from = g_notify.calls.size();
    TrayReAddAll();
    EXPECT_EQ(0, g_iconRequests);
    size_t adds = 0;
    for (size_t i = from; i < g_notify.calls.size(); i++) {
        const NotifyCall &c = g_notify.calls[i];
        if (c.message != NIM_ADD)
            continue;
        adds++;
        EXPECT_EQ(c.data.uID == 1 ? GetSmallIcon() : given, c.data.hIcon) << "icon #" << c.data.uID;
    }
    EXPECT_EQ(6u, adds);
    // The probe: a window of this class answers an icon request here.
    SendMessageA(windows[0], WM_GETICON, ICON_SMALL, 0);
    EXPECT_EQ(1, g_iconRequests);
}

// The walk's use-after-free checks stand only where freed records really
// change: a block of a record's size, freed, no longer holds what was
// written into it (the heap's own links aside).
TEST(HeapChecking, AFreedRecordIsFilledWithAPattern)
{
    const size_t size = sizeof(TrayEntry);
    BYTE *block = (BYTE *)HeapAlloc(GetProcessHeap(), 0, size);
    ASSERT_NE(nullptr, block);
    memset(block, 0xA5, size);
    HeapFree(GetProcessHeap(), 0, block);
    size_t kept = 0;
    for (size_t i = 2 * sizeof(void *); i < size; i++)   // past the free list's links
        kept += block[i] == 0xA5;
    EXPECT_EQ(0u, kept) << "freed records keep their contents: this run has no heap checking "
                           "(WINEDEBUG=warn+heap), so a use after free would go unseen";
}

}  // namespace
