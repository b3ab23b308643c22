// Zarninst's dialog in the test's own process, where its system menu can
// be read (another process's menus cannot be read under Wine): the about
// item after a separator at the end, the about box it opens, and the icons;
// and what the process holds after many refills of the list.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <stdio.h>
#include <string>
#include "LinkFiles.h"
#include "StartupDialog.h"
#include "Support.h"

namespace {

class TestApp : public CWinApp {};

struct TitleSearch {
    const wchar_t *title;
    HWND found;
};

BOOL CALLBACK MatchTitle(HWND w, LPARAM lp)
{
    TitleSearch *s = (TitleSearch *)lp;
    wchar_t text[128] = L"";
    GetWindowTextW(w, text, 128);
    if (wcscmp(text, s->title))
        return TRUE;
    s->found = w;
    return FALSE;
}

HWND FindOwnWindow(const wchar_t *title)
{
    TitleSearch s{title, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchTitle, (LPARAM)&s);
    return s.found;
}

// Drives the modal dialogs from a thread timer, which every modal loop of
// this thread dispatches.
struct Script {
    int step = 0;
    int ticks = 0;
    HWND dlg = nullptr, about = nullptr;
    std::wstring lastItem;
    bool separatorBefore = false;
    UINT lastId = 0;
    bool ownedByDialog = false, dialogDisabled = false;
    HICON bigIcon = nullptr, smallIcon = nullptr, dragIcon = nullptr;
} g_script;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    Script &s = g_script;
    if (++s.ticks > 400) {   // 20 s: give up and end whatever is open
        if (s.about)
            EndDialog(s.about, IDCANCEL);
        if (s.dlg)
            EndDialog(s.dlg, IDCANCEL);
        return;
    }
    switch (s.step) {
    case 0: {
        s.dlg = FindOwnWindow(L"Zarninst");
        if (!s.dlg || !IsWindowVisible(s.dlg))
            return;
        HMENU menu = GetSystemMenu(s.dlg, FALSE);
        int n = GetMenuItemCount(menu);
        if (n >= 2) {
            s.lastId = GetMenuItemID(menu, n - 1);
            wchar_t text[128] = L"";
            GetMenuStringW(menu, n - 1, text, 128, MF_BYPOSITION);
            s.lastItem = text;
            s.separatorBefore = (GetMenuState(menu, n - 2, MF_BYPOSITION) & MF_SEPARATOR) != 0;
        }
        s.bigIcon = (HICON)SendMessageA(s.dlg, WM_GETICON, ICON_BIG, 0);
        s.smallIcon = (HICON)SendMessageA(s.dlg, WM_GETICON, ICON_SMALL, 0);
        s.dragIcon = (HICON)SendMessageA(s.dlg, WM_QUERYDRAGICON, 0, 0);
        PostMessageA(s.dlg, WM_SYSCOMMAND, s.lastId, 0);   // as choosing the item does
        s.step = 1;
        return;
    }
    case 1:
        s.about = FindOwnWindow(L"Zarninstのﾊﾞｰｼﾞｮﾝ情報");
        if (!s.about || !IsWindowVisible(s.about))
            return;
        s.ownedByDialog = GetWindow(s.about, GW_OWNER) == s.dlg;
        s.dialogDisabled = !IsWindowEnabled(s.dlg);
        PostMessageA(s.about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(s.about, IDOK));
        s.step = 2;
        return;
    case 2:
        if (IsWindow(s.about))
            return;
        s.about = nullptr;
        PostMessageA(s.dlg, WM_CLOSE, 0, 0);
        s.step = 3;
        return;
    }
}

}  // namespace

TEST(StartupDialogInProcess, SystemMenuEndsWithTheAboutItemThatOpensTheAboutBox)
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    TestApp app;
    StartupDialog dialog;
    app.m_pMainWnd = &dialog;

    UINT_PTR timer = SetTimer(NULL, 0, 50, Tick);
    INT_PTR result = dialog.DoModal();
    KillTimer(NULL, timer);

    EXPECT_EQ(IDCANCEL, result) << "closed by WM_CLOSE";
    EXPECT_EQ(3, g_script.step);
    EXPECT_EQ(16u, g_script.lastId);
    EXPECT_EQ(L"Zarninst のﾊﾞｰｼﾞｮﾝ情報(&A)...", g_script.lastItem);
    EXPECT_TRUE(g_script.separatorBefore);
    EXPECT_TRUE(g_script.ownedByDialog);
    EXPECT_TRUE(g_script.dialogDisabled) << "the about box is modal to the dialog";

    HICON own = LoadIconA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(128));
    EXPECT_EQ(own, g_script.bigIcon);
    EXPECT_EQ(own, g_script.smallIcon);
    EXPECT_EQ(own, g_script.dragIcon);
}

namespace {

/* Busy blocks in all of the process's heaps: the records, their strings and
   icons, the image lists and the list view's items all live there. */
long HeapBlocksInUse()
{
    HANDLE heaps[256];
    DWORD n = GetProcessHeaps(256, heaps);
    long blocks = 0;
    for (DWORD i = 0; i < n && i < 256; i++) {
        HeapLock(heaps[i]);
        PROCESS_HEAP_ENTRY e;
        e.lpData = NULL;
        while (HeapWalk(heaps[i], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                blocks++;
        HeapUnlock(heaps[i]);
    }
    return blocks;
}

const int kWarmUp = 5, kCycles = 40;

struct Refills {
    HWND dlg = nullptr;
    int cycles = 0;
    long blocksAfterWarmUp = 0, blocksAtEnd = 0;
    int refilled = 0, bitmapsGone = 0;
    bool done = false;
} g_refills;

/* Flips the first item's check box and applies, over and over. */
void CALLBACK RefillTick(HWND, UINT, UINT_PTR, DWORD)
{
    Refills &r = g_refills;
    if (r.done)
        return;
    r.dlg = FindOwnWindow(L"Zarninst");
    if (!r.dlg || !IsWindowVisible(r.dlg))
        return;
    r.done = true;   /* nothing below gives the timer a turn */
    HWND list = GetDlgItem(r.dlg, 1001);
    for (r.cycles = 0; r.cycles < kWarmUp + kCycles; r.cycles++) {
        if (r.cycles == kWarmUp)
            r.blocksAfterWarmUp = HeapBlocksInUse();
        HIMAGELIST before = (HIMAGELIST)SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0);
        IMAGEINFO info{};
        ImageList_GetImageInfo(before, 0, &info);
        UINT state = (UINT)SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK);
        LVITEMA item{};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = state == INDEXTOSTATEIMAGEMASK(2) ? INDEXTOSTATEIMAGEMASK(1) : INDEXTOSTATEIMAGEMASK(2);
        SendMessageA(list, LVM_SETITEMSTATE, 0, (LPARAM)&item);
        SendMessageA(r.dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(r.dlg, IDOK));
        if ((HIMAGELIST)SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0) != before)
            r.refilled++;
        if (info.hbmImage && !GetObjectType(info.hbmImage) && !GetObjectType(info.hbmMask))
            r.bitmapsGone++;
    }
    r.blocksAtEnd = HeapBlocksInUse();
    PostMessageA(r.dlg, WM_CLOSE, 0, 0);
}

std::string StartupFolder(int csidl)
{
    char path[MAX_PATH] = "";
    return SHGetSpecialFolderPathA(NULL, path, csidl, TRUE) ? std::string(path) + "\\" : "";
}

}  // namespace

// Every refill replaces the image list and all records: the replaced lists
// (their bitmaps) and records must go, so the process holds no more after
// forty refills than after five.
TEST(StartupDialogInProcess, RefillsLeaveNothingBehind)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)));
    std::string dir = MakeTempDir("refill");
    ASSERT_FALSE(dir.empty());
    std::string tool = dir + "tool.exe";
    ASSERT_TRUE(CopyFileA(BinPath("testwin.exe").c_str(), tool.c_str(), FALSE));
    std::vector<std::string> links;
    for (int csidl : {CSIDL_COMMON_STARTUP, CSIDL_STARTUP}) {
        std::string folder = StartupFolder(csidl);
        ASSERT_FALSE(folder.empty());
        for (int i = 0; i < 3; i++) {
            LinkProps p;
            p.target = tool;
            p.arguments = "-n " + std::to_string(i);
            links.push_back(folder + "Refill" + std::to_string(csidl) + "_" + std::to_string(i) + ".lnk");
            ASSERT_TRUE(MakeLink(links.back(), p));
        }
    }

    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    {
        TestApp app;
        StartupDialog dialog;
        app.m_pMainWnd = &dialog;
        UINT_PTR timer = SetTimer(NULL, 0, 50, RefillTick);
        dialog.DoModal();
        KillTimer(NULL, timer);
    }
    for (const std::string &link : links)
        DeleteFileA(link.c_str());
    RemoveTree(dir);
    CoUninitialize();

    const Refills &r = g_refills;
    ASSERT_EQ(kWarmUp + kCycles, r.cycles);
    EXPECT_EQ(kWarmUp + kCycles, r.refilled) << "every apply filled the list again";
    EXPECT_EQ(kWarmUp + kCycles, r.bitmapsGone) << "the replaced image list's bitmaps were deleted";
    printf("heap blocks in use after %d refills: %ld, after %d more: %ld\n", kWarmUp, r.blocksAfterWarmUp, kCycles,
           r.blocksAtEnd);
    EXPECT_LT(r.blocksAtEnd - r.blocksAfterWarmUp, kCycles) << "something is kept from every refill";
}
