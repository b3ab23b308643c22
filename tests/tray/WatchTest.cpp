// Zarn's waits on other processes: more than one thread's worth of them, a
// dropped one that says nothing, each end reported once, and a real
// program's end. Any waitable handle serves for the many; the messages are
// taken off Zarn's queue here before its window sees them.
#include <gtest/gtest.h>
#include <windows.h>
#include <map>
#include <vector>
#include "InProcess.h"
#include "Keep.h"
#include "Support.h"

namespace {

const UINT kEnded = WM_APP + 0x51;
const int kHandles = 130;   // more than two threads wait for

class Watch : public ZarnInProcess {
protected:
    std::map<WPARAM, int> ended;   // wParam of each report, how often
    std::vector<WPARAM> order;

    void Take()
    {
        MSG m;
        for (int n = 0; n < 1000 && PeekMessageA(&m, main, kEnded, kEnded, PM_REMOVE); n++) {
            ended[m.wParam]++;
            order.push_back(m.wParam);
        }
    }
    // Only these messages are taken: a pump would hand them to Zarn's window.
    bool WaitReported(WPARAM which)
    {
        DWORD start = GetTickCount();
        for (;;) {
            Take();
            if (ended.count(which))
                return true;
            if (GetTickCount() - start > 20000)
                return false;
            MsgWaitForMultipleObjects(0, NULL, FALSE, 100, QS_POSTMESSAGE);
        }
    }
};

TEST_F(Watch, ManyEndsEachReportedOnceAndADroppedOneNever)
{
    std::vector<HANDLE> events;
    std::vector<int> ids;
    for (int i = 0; i < kHandles; i++) {
        events.push_back(CreateEventA(NULL, TRUE, FALSE, NULL));
        ids.push_back(WatchProcess(events[i], kEnded, (WPARAM)i, 0));
        ASSERT_NE(0, ids[i]) << i;
    }
    // The same thread waits for 5 and 6, and reports the lower first when
    // both are signalled: 6 alone means 5's watch really ended.
    UnwatchProcess(ids[5]);
    for (int i : {5, 0, 64, 129})
        SetEvent(events[i]);
    EXPECT_TRUE(WaitReported(0));
    EXPECT_TRUE(WaitReported(64));
    EXPECT_TRUE(WaitReported(129));
    SetEvent(events[6]);
    EXPECT_TRUE(WaitReported(6));
    // 0 is still signalled: reported again, it would come before 7 for good.
    SetEvent(events[7]);
    EXPECT_TRUE(WaitReported(7));
    Take();
    EXPECT_EQ(0u, ended.count(5)) << "a dropped watch reports nothing";
    for (WPARAM w : {0, 6, 7, 64, 129})
        EXPECT_EQ(1, ended[w]) << w;
    EXPECT_EQ(5u, order.size());

    for (int i = 0; i < kHandles; i++) {
        UnwatchProcess(ids[i]);   // ended ones too: harmless
        CloseHandle(events[i]);   // the watch holds its own handle
    }
}

TEST_F(Watch, AProgramsEndIsReported)
{
    TestWindow tw;
    ASSERT_TRUE(tw.Start());
    int id = WatchProcess(tw.proc.pi.hProcess, kEnded, 42, 0);
    ASSERT_NE(0, id);
    Take();
    EXPECT_EQ(0u, ended.count(42)) << "nothing while it runs";
    tw.proc.Kill();
    EXPECT_TRUE(WaitReported(42));
    UnwatchProcess(id);
}

}  // namespace
