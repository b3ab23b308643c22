// "/J" with a program in a folder whose name lies outside the ANSI code page,
// started with a wide command line as the shell starts a shortcut: trayed by
// a first start and by the hand-over of a second start. A second start whose
// running Zarn does not answer ends on its own.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

std::wstring Wide(const std::string &text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, NULL, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    return out;
}

// Starts a command line as the shell would, in wide text.
bool StartWide(Process &p, const std::wstring &commandLine, const std::wstring &dir)
{
    p.Kill();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::vector<wchar_t> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    if (!CreateProcessW(NULL, cmd.data(), NULL, NULL, FALSE, 0, NULL, dir.c_str(), &si, &p.pi)) {
        p.pi = PROCESS_INFORMATION{};
        return false;
    }
    return true;
}

struct Found {
    const char *title;
    HWND w;
};

BOOL CALLBACK FindTitled(HWND w, LPARAM lp)
{
    Found *f = (Found *)lp;
    char cls[64], title[128];
    if (GetClassNameA(w, cls, sizeof cls) && lstrcmpA(cls, TESTWIN_CLASS) == 0 &&
        GetWindowTextA(w, title, sizeof title) && lstrcmpA(title, f->title) == 0) {
        f->w = w;
        return FALSE;
    }
    return TRUE;
}

HWND FindTestWindow(const char *title)
{
    Found f{title, nullptr};
    EnumWindows(FindTitled, (LPARAM)&f);
    return f.w;
}

// A window of Zarn's class on a thread that answers nothing until released.
DWORD WINAPI HangingZarn(LPVOID p)
{
    HANDLE *events = (HANDLE *)p;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.lpszClassName = ZARN_CLASS_NAME;
    RegisterClassA(&wc);
    HWND w = CreateWindowA(ZARN_CLASS_NAME, "Zarn", 0, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
    SetEvent(events[0]);
    WaitForSingleObject(events[1], 60000);
    DestroyWindow(w);
    UnregisterClassA(ZARN_CLASS_NAME, GetModuleHandleA(NULL));
    return 0;
}

class WideLaunch : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    std::wstring folder;   // "...\Café ☃\" with testwin.exe in it
    std::vector<HWND> started;

    void SetUp() override
    {
        folder = Wide(zarn.dir) + L"Caf\u00E9 \u2603\\";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
        ASSERT_TRUE(CopyFileW(Wide(BinPath("testwin.exe")).c_str(), (folder + L"testwin.exe").c_str(), FALSE));
    }
    void TearDown() override
    {
        if (zarn.proc.Running()) {
            EXPECT_EQ(0u, zarn.Close());
        }
        for (HWND w : started)
            KillWindowProcess(w);
        DeleteFileW((folder + L"testwin.exe").c_str());
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring Arguments(const char *title)
    {
        return L"/J \"" + folder + L"testwin.exe /title=" + Wide(title) + L"\"";
    }
    // The started program's window, hidden beside an icon with its title.
    void ExpectTrayed(HWND zw, const char *title)
    {
        HWND w = nullptr;
        ASSERT_TRUE(WaitUntil([&] { return (w = FindTestWindow(title)) != nullptr; }, 20000))
            << title << " was not started";
        started.push_back(w);
        EXPECT_TRUE(WaitUntil([&] {
            std::vector<ShellIcon> icons;
            if (!ReadShellIcons(zw, &icons))
                return false;
            for (auto &i : icons)
                if (i.id != 1 && i.tip == title)
                    return !IsWindowVisible(w);
            return false;
        }, 20000)) << title << " was not trayed";
    }
};

TEST_F(WideLaunch, FirstStartAndHandOverTrayAProgramInSuchAFolder)
{
    // By the first start.
    ASSERT_TRUE(zarn.Start("", true));   // lays the sandbox out
    ASSERT_NE(nullptr, zarn.WaitWindow());
    ASSERT_EQ(0u, zarn.Close());
    std::wstring exe = L"\"" + Wide(zarn.Exe()) + L"\" ";
    ASSERT_TRUE(StartWide(zarn.proc, exe + Arguments("FirstStart"), Wide(zarn.dir)));
    HWND zw = zarn.WaitWindow();
    ASSERT_NE(nullptr, zw);
    ExpectTrayed(zw, "FirstStart");

    // By a second start's hand-over; the second start ends at once.
    Process second;
    ASSERT_TRUE(StartWide(second, exe + Arguments("HandedOver"), Wide(zarn.dir)));
    EXPECT_EQ(0u, second.Wait(20000));
    ExpectTrayed(zw, "HandedOver");
}

// A window of Zarn's class whose thread does not answer: the second start
// gives up after a few seconds instead of waiting as long as it hangs.
TEST_F(WideLaunch, SecondStartDoesNotWaitForeverOnARunningZarnThatHangs)
{
    ASSERT_EQ(nullptr, FindZarnWindow()) << "another Zarn runs";
    HANDLE made = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE release = CreateEventA(NULL, TRUE, FALSE, NULL);
    static HANDLE events[2];
    events[0] = made;
    events[1] = release;
    HANDLE thread = CreateThread(NULL, 0, HangingZarn, events, 0, NULL);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(made, 10000));

    ASSERT_TRUE(zarn.Start("", true) && zarn.WaitWindow(3000) == nullptr);   // lays it out; it hands over nothing
    zarn.proc.Wait(10000);
    Process second;
    ASSERT_TRUE(StartWide(second, L"\"" + Wide(zarn.Exe()) + L"\" " + Arguments("Never"), Wide(zarn.dir)));
    DWORD code = second.Wait(HANDOVER_TIMEOUT + 15000);
    SetEvent(release);
    EXPECT_EQ(0u, code) << "the second start still waits";
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(made);
    CloseHandle(release);
    EXPECT_EQ(nullptr, FindTestWindow("Never"));
}

}  // namespace
