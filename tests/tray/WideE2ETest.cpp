// Wide text end to end with a real zarn.exe: a window whose title lies
// outside the ANSI code page is trayed by the TrayIn hotkey and its icon in
// the notification area carries the whole title; a title too long for a
// tooltip is cut between whole characters. Zarn in a folder outside the
// code page reads its zarn.ini in either encoding.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "Support.h"
#include "TrayProbe.h"
#include "WideWindows.h"
#include "ZarnMsg.h"

namespace {

class WideE2E : public ::testing::Test {
protected:
    ZarnSandbox zarn;
    HWND zw = nullptr;
    void StartZarn(const std::string &args = "")
    {
        ASSERT_TRUE(zarn.Start(args));
        zw = zarn.WaitWindow();
        ASSERT_NE(nullptr, zw);
        WaitForInputIdle(zarn.proc.pi.hProcess, 10000);
    }
    // The icons of Zarn's window by id; a blind probe fails the test.
    bool Icons(std::vector<ShellIcon> *icons)
    {
        std::string why;
        bool ok = ReadShellIcons(zw, icons, &why);
        EXPECT_TRUE(ok) << why;
        return ok;
    }
    std::wstring TipOf(UINT id)
    {
        std::vector<ShellIcon> icons;
        if (Icons(&icons))
            for (auto &i : icons)
                if (i.id == id)
                    return i.wtip;
        return L"<no icon>";
    }
    void TearDown() override
    {
        if (zarn.proc.Running()) {
            EXPECT_EQ(0u, zarn.Close());
        }
    }
};

TEST_F(WideE2E, TrayedWindowShowsItsWholeTitleInTheTooltip)
{
    StartZarn();
    WideWindows threads;
    HWND w = threads.Make(kCafe);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(PressHotkeyOn(w, kTrayIn));
    EXPECT_TRUE(WaitUntil([&] { return TipOf(2) == kCafe; })) << Narrow(TipOf(2));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w); }));

    // A new title of 200 emoji, reported by the hook: 31 of them, whole.
    std::wstring longTitle = Emoji(200);
    threads.Retitle(w, longTitle);
    EXPECT_TRUE(WaitUntil([&] { return TipOf(2) == longTitle.substr(0, 62); })) << Narrow(TipOf(2));
    EXPECT_TRUE(WholeCharacters(TipOf(2)));
    EXPECT_EQ(0u, zarn.Close());
}

std::wstring Wide(const std::string &text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, NULL, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    return out;
}

bool WriteFileW(const std::wstring &path, const std::string &bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(f);
    return ok && written == bytes.size();
}

class IniEncodingE2E : public WideE2E, public ::testing::WithParamInterface<bool> {};

// zarn.exe and zarn.ini in "Café ☃", started as the shell starts a program
// there; the file moves TrayIn to Ctrl+Shift+F8.
TEST_P(IniEncodingE2E, ZarnInAFolderOutsideTheCodePageReadsItsIni)
{
    ASSERT_TRUE(zarn.Start());   // lays the package out; this one is ended again
    ASSERT_NE(nullptr, zarn.WaitWindow());
    ASSERT_EQ(0u, zarn.Close());
    std::wstring dir = Wide(zarn.dir) + L"Caf\u00E9 \u2603\\";
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), NULL));
    for (const wchar_t *file : {L"zarn.exe", L"ZarnDLL.DLL"})
        ASSERT_TRUE(CopyFileW((Wide(zarn.dir) + file).c_str(), (dir + file).c_str(), FALSE));
    std::wstring ini = L"; \u30DB\u30C3\u30C8\u30AD\u30FC\r\n[KeyBind]\r\nTrayIn=<Ctrl><Shift><F8>\r\n";
    std::string bytes;
    if (GetParam()) {
        bytes = "\xFF\xFE";
        bytes.append((const char *)ini.c_str(), ini.size() * sizeof(wchar_t));
    } else {
        char ansi[512];
        int n = WideCharToMultiByte(CP_ACP, 0, ini.c_str(), -1, ansi, sizeof ansi, NULL, NULL);
        ASSERT_GT(n, 0);
        bytes.assign(ansi, n - 1);
    }
    ASSERT_TRUE(WriteFileW(dir + L"zarn.ini", bytes));

    STARTUPINFOW si{};
    si.cb = sizeof si;
    std::wstring cmd = L"\"" + dir + L"zarn.exe\"";
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(0);
    ASSERT_TRUE(CreateProcessW(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, dir.c_str(), &si, &zarn.proc.pi));
    zw = zarn.WaitWindow();
    ASSERT_NE(nullptr, zw);
    WaitForInputIdle(zarn.proc.pi.hProcess, 10000);

    WideWindows threads;
    HWND w = threads.Make(kCafe);
    ASSERT_NE(nullptr, w);
    ASSERT_TRUE(PressHotkeyOn(w, Keys{MOD_CONTROL | MOD_SHIFT, VK_F8}));
    EXPECT_TRUE(WaitUntil([&] { return TipOf(2) == kCafe && !IsWindowVisible(w); })) << Narrow(TipOf(2));
    EXPECT_EQ(0u, zarn.Close());
    for (const wchar_t *file : {L"zarn.exe", L"ZarnDLL.DLL", L"zarn.ini"})
        DeleteFileW((dir + file).c_str());
    RemoveDirectoryW(dir.c_str());
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniEncodingE2E, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &i) { return std::string(i.param ? "Utf16WithBom" : "AnsiCodePage"); });

}  // namespace
