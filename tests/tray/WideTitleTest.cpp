// Titles beyond the ANSI code page: the tooltip Zarn hands the shell and
// the text its menu items draw keep every character, and a title too long
// for either is cut between whole characters.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include <vector>
#include "InProcess.h"
#include "Actions.h"
#include "Main.h"
#include "Menus.h"
#include "Picker.h"
#include "Registry.h"
#include "Support.h"
#include "ZarnMsg.h"
#include "WideWindows.h"

namespace {

// The text an owner-drawn item puts on the screen, read back from a
// metafile recording of its drawing.
std::wstring DrawnText(int id)
{
    HDC dc = CreateEnhMetaFileW(NULL, NULL, NULL, NULL);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_MENU;
    dis.itemData = (ULONG_PTR)(LONG_PTR)id;
    dis.hDC = dc;
    dis.rcItem = RECT{0, 0, 4000, 20};
    DrawWindowMenuItem(&dis);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    std::vector<BYTE> bits(GetEnhMetaFileBits(emf, 0, NULL));
    GetEnhMetaFileBits(emf, (UINT)bits.size(), bits.data());
    DeleteEnhMetaFile(emf);
    std::wstring text;
    for (size_t at = 0; at + sizeof(EMR) <= bits.size();) {
        const EMR *r = (const EMR *)&bits[at];
        if (r->nSize < sizeof(EMR))
            break;
        if (r->iType == EMR_EXTTEXTOUTW) {
            const EMREXTTEXTOUTW *t = (const EMREXTTEXTOUTW *)r;
            text.append((const wchar_t *)((const BYTE *)r + t->emrtext.offString), t->emrtext.nChars);
        } else if (r->iType == EMR_EXTTEXTOUTA) {
            const EMREXTTEXTOUTA *t = (const EMREXTTEXTOUTA *)r;
            std::string a((const char *)r + t->emrtext.offString, t->emrtext.nChars);
            text.append(L"<ANSI:");
            for (char c : a)
                text += (wchar_t)(unsigned char)c;
            text.append(L">");
        }
        at += r->nSize;
    }
    return text;
}

class WideTitle : public ZarnInProcess {
protected:
    WideWindows threads;
    std::vector<HWND> own;
    HWND Make(const std::wstring &title)
    {
        HWND w = threads.Make(title);
        own.push_back(w);
        return w;
    }
    // The newest tooltip the shell was handed for this id.
    std::wstring LastTip(UINT id)
    {
        std::wstring tip = L"<none>";
        for (auto &c : g_notify.calls)
            if (c.data.uID == id && (c.data.uFlags & NIF_TIP))
                tip = c.wtip();
        return tip;
    }
    void TearDown() override
    {
        ZarnInProcess::TearDown();
        for (HWND w : own)
            PostMessageW(w, WM_CLOSE, 0, 0);
    }
};

TEST_F(WideTitle, TooltipAndMenuItemKeepEveryCharacter)
{
    HWND w = Make(kCafe);
    ASSERT_NE(nullptr, w);
    int id = TrayAdoptWindow(w);
    ASSERT_NE(0, id);
    EXPECT_EQ(kCafe, LastTip((UINT)id));
    EXPECT_EQ(kCafe, DrawnText(id));

    WindowListItem *items = nullptr;
    ASSERT_EQ(1, SnapshotTrayedWindows(&items));
    EXPECT_EQ(kCafe, std::wstring(items[0].title));
    FreeWindowList(items);

    // After a new taskbar, the icon comes back with the same whole title.
    g_notify.Clear();
    TrayReAddAll();
    EXPECT_EQ(kCafe, LastTip((UINT)id));
}

// 200 emoji are 400 units: the tooltip holds 63 units and the menu 255, both
// odd, so a cut by units alone would end on half of a pair.
TEST_F(WideTitle, LongTitleIsCutAtAWholeCharacter)
{
    std::wstring title = Emoji(200);
    HWND w = Make(title);
    int id = TrayAdoptWindow(w);
    ASSERT_NE(0, id);
    std::wstring tip = LastTip((UINT)id);
    EXPECT_EQ(title.substr(0, 62), tip);
    EXPECT_TRUE(WholeCharacters(tip));

    std::wstring drawn = DrawnText(id);
    EXPECT_EQ(title.substr(0, 254), drawn);
    EXPECT_TRUE(WholeCharacters(drawn));

    TraySetTip(w, title.c_str());
    EXPECT_EQ(title.substr(0, 62), LastTip((UINT)id));
}

// The hook reports a new title before the window holds it, in the ANSI code
// page; Zarn reads the title itself once the window has taken it.
TEST_F(WideTitle, ReportedTitleChangeEndsAsTheWholeTitle)
{
    HWND w = Make(L"before");
    int id = TrayAdoptWindow(w);
    ASSERT_NE(0, id);
    ASSERT_TRUE(TrayIsHooked(w));
    g_notify.Clear();
    threads.Retitle(w, kCafe);
    EXPECT_TRUE(WaitUntil([&] { return LastTip((UINT)id) == kCafe; }, 5000))
        << "tip: " << Narrow(LastTip((UINT)id));
}

}  // namespace
