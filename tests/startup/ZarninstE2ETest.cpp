// The real Zarninst.exe under Wine, with shortcut files placed in the
// prefix's common and user Startup folders. Its list view lives in another
// process, so items are read and set through memory allocated there.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "LinkFiles.h"
#include "Support.h"
#include "ComApartment.h"
#include "ZarnMsg.h"
#include "testwin.h"

namespace {

// Control id of the shortcut list in Zarninst's dialog. `Open` passes it to `GetDlgItem` to find
// the list view that `RemoteList` then reads and changes.
const int IDC_SHORTCUTS = 1001;
// Caption that `FindTitledWindow` looks for in the About test. It is compared whole against
// `GetWindowTextW`, so it must match the window text character for character.
const wchar_t ABOUT_CAPTION[] = L"Zarninstのﾊﾞｰｼﾞｮﾝ情報";

// Returns the folder with a trailing backslash, so callers append file names directly, or "" on
// failure, which `SetUp` asserts against. With `create` true the shell makes the folder if it is
// missing; `TearDown` relies on this after a test has removed both folders.
std::string FolderPath(int csidl, bool create)
{
    char path[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(NULL, path, csidl, create))
        return "";
    return std::string(path) + "\\";
}

// ANSI names in the order `FindFirstFileA`/`FindNextFileA` give them, without "." and "..".
// Subfolders and files of every kind are included, and a missing folder gives an empty vector. The
// listing test reverses this order to build what it expects.
std::vector<std::string> FolderEntries(const std::string &dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, ".."))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// Wide names, so that a file named outside the code page goes too.
void EmptyFolder(const std::string &dir)
{
    // `dir` ends in a backslash, as `FolderPath` returns it, so "*.*" and each name are appended
    // straight on.
    std::wstring wdir = W(dir);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((wdir + L"*.*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    // All names are collected first and deleted only after the search handle is closed, so
    // deleting does not disturb the enumeration.
    std::vector<std::wstring> names;
    do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L".."))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    for (const std::wstring &name : names) {
        std::wstring path = wdir + name;
        // Clears a read-only attribute first, since `DeleteFileW` would otherwise refuse the file.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileW(path.c_str()))
            RemoveTree(dir + Utf8(name));   // a folder: only ASCII names are made
    }
}

// The zero-initialised data means a file whose attributes cannot be read reports a write time of
// zero rather than garbage.
FILETIME WriteTime(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// Exact equality of the 100-nanosecond counts; any rewrite of the file that updates its time
// breaks it.
bool SameTime(const FILETIME &a, const FILETIME &b) { return CompareFileTime(&a, &b) == 0; }

// Dates a file back to 2001, so that any rewrite shows in its write time
// without waiting for the clock to move on.
bool DateBack(const std::string &path)
{
    // The fields in order are year, month, day of week, day, hour, minute, second and
    // milliseconds. `SystemTimeToFileTime` ignores the day of week.
    SYSTEMTIME st{2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME old;
    // Opens for attribute writes only, so the file's contents and its other times are not touched;
    // the two NULLs leave creation and access times as they are.
    HANDLE f = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, 0, NULL);
    // The conversion and `SetFileTime` run only if the handle opened, and `ok` is false if any of
    // the three steps failed.
    bool ok = f != INVALID_HANDLE_VALUE && SystemTimeToFileTime(&st, &old) && SetFileTime(f, NULL, NULL, &old);
    if (f != INVALID_HANDLE_VALUE)
        CloseHandle(f);
    return ok;
}

// Titles longer than 255 units come back cut short and would not equal a longer expected title.
std::wstring WindowTextW(HWND w)
{
    wchar_t text[256] = L"";
    GetWindowTextW(w, text, 256);
    return text;
}

// State carried through the `LPARAM` of `EnumWindows` into `FindTitled`; `found` stays null when
// no window matches.
struct WindowSearch {
    DWORD pid;
    std::wstring title;
    HWND found;
};

// Returning TRUE keeps `EnumWindows` going, and FALSE stops it at the first match, so the first
// matching window in Z order wins. A `pid` of 0 accepts windows of any process.
BOOL CALLBACK FindTitled(HWND w, LPARAM lp)
{
    WindowSearch *s = (WindowSearch *)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if ((s->pid && pid != s->pid) || WindowTextW(w) != s->title)
        return TRUE;
    s->found = w;
    return FALSE;
}

// A top-level window with that title (of that process, unless pid is 0).
HWND FindTitledWindow(DWORD pid, const std::wstring &title)
{
    WindowSearch s{pid, title, nullptr};
    EnumWindows(FindTitled, (LPARAM)&s);
    return s.found;
}

// One list item as Zarninst shows it: its text in UTF-16, and as the ANSI
// code page gives it.
struct Item {
    // Defaults of -1, false and 0 are what an item keeps if reading it from the other process
    // fails.
    std::wstring wide;
    std::string text;
    int image = -1;
    bool checked = false;
    LPARAM data = 0;
};

// The list view of another process, read and changed through a block of
// that process's memory.
class RemoteList {
public:
    HWND list = nullptr;

    ~RemoteList() { Close(); }
    // Closes any earlier block first, so the fixture's one `RemoteList` can be reopened when a
    // test starts Zarninst again. `VirtualAllocEx` needs `PROCESS_VM_OPERATION` and the read and
    // write calls need the other two rights. The result is false if either the process or the
    // 4096-byte block could not be had.
    bool Open(HWND listView)
    {
        Close();
        list = listView;
        DWORD pid = 0;
        GetWindowThreadProcessId(list, &pid);
        process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process)
            memory = (BYTE *)VirtualAllocEx(process, NULL, 4096, MEM_COMMIT, PAGE_READWRITE);
        return memory != nullptr;
    }
    // Can be called any number of times; the destructor and `TearDown` both call it. The block is
    // freed before the process handle is closed because `VirtualFreeEx` needs that handle.
    void Close()
    {
        if (memory)
            VirtualFreeEx(process, memory, 0, MEM_RELEASE);
        if (process)
            CloseHandle(process);
        memory = nullptr;
        process = nullptr;
    }
    // `LVM_GETITEMCOUNT` passes no pointer, so a plain `SendMessage` works across processes
    // without the remote block.
    int Count() const { return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); }
    // For each item, an `LVITEMW` is written to offset 0 of the remote block with `pszText`
    // pointing further into the same block, as an address in the other process. The list view
    // fills both, and both are then read back.
    std::vector<Item> Items() const
    {
        std::vector<Item> items;
        // The count is taken once; items are fetched by index 0 to n-1.
        for (int i = 0, n = Count(); i < n; i++) {
            LVITEMW it{};
            it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_PARAM;
            it.iItem = i;
            // Limits the state to the state-image bits, which hold the checkbox.
            it.stateMask = LVIS_STATEIMAGEMASK;
            it.pszText = (LPWSTR)(memory + TEXT_OFFSET);
            // 1024 units are 2048 bytes from byte offset 1024, ending at 3072, inside the
            // 4096-byte block.
            it.cchTextMax = 1024;
            Put(&it);
            SendMessageW(list, LVM_GETITEMW, 0, (LPARAM)memory);
            // Reads back the struct so `iImage`, `state` and `lParam` are the values the list view
            // wrote.
            Get(&it);
            WCHAR text[1024] = L"";
            // Reads one unit less than the local buffer, so `text[1023]` stays zero and the string
            // ends even when the remote text filled all 1024 units.
            ReadProcessMemory(process, memory + TEXT_OFFSET, text, sizeof text - sizeof(WCHAR), NULL);
            char ansi[2048] = "";
            // Gives the text as the ANSI code page spells it. A character the code page lacks
            // becomes its default character, which is why names outside the code page are looked
            // up by `wide` instead.
            WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, NULL, NULL);
            Item item;
            item.wide = text;
            item.text = ansi;
            item.image = it.iImage;
            // In a checkbox list view, state image 1 is unchecked and 2 is checked. The whole
            // masked field is compared, so any other state image counts as unchecked.
            item.checked = (it.state & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2);
            item.data = it.lParam;
            items.push_back(item);
        }
        return items;
    }
    // `LVM_SETITEMSTATE` reads an `LVITEM` from `lParam`, which therefore has to sit in the other
    // process's memory. Only `state` and `stateMask` matter for this message, and it writes over
    // the same offset 0 that `Items` uses.
    void SetState(int index, UINT state, UINT mask) const
    {
        LVITEMA it{};
        it.state = state;
        it.stateMask = mask;
        Put(&it);
        SendMessageA(list, LVM_SETITEMSTATE, index, (LPARAM)memory);
    }
    // Maps the bool to state image 2 or 1 and changes only the state-image bits.
    void SetCheck(int index, bool check) const
    {
        SetState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
    // The tests take a changed handle of the small image list as the sign that Zarninst filled the
    // list again.
    HIMAGELIST ImageList() const { return (HIMAGELIST)SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0); }

private:
    // Byte offset of the text area. The `LVITEMW` at offset 0 is far smaller than 1024 bytes, so
    // the struct and the text never overlap.
    static const int TEXT_OFFSET = 1024;   /* room for 1024 units before the end of the block */
    HANDLE process = nullptr;
    BYTE *memory = nullptr;

    // Both overloads copy just the struct to offset 0. Their return values are ignored, so a
    // failed write leaves the previous contents in place.
    void Put(const LVITEMA *it) const { WriteProcessMemory(process, memory, it, sizeof *it, NULL); }
    void Put(const LVITEMW *it) const { WriteProcessMemory(process, memory, it, sizeof *it, NULL); }
    void Get(LVITEMW *it) const { ReadProcessMemory(process, memory, it, sizeof *it, NULL); }
};

// The ANSI texts in list order, for comparing with expected name vectors.
std::vector<std::string> Texts(const std::vector<Item> &items)
{
    std::vector<std::string> texts;
    for (const Item &i : items)
        texts.push_back(i.text);
    return texts;
}

// First item with that ANSI text, or -1. With duplicate names, such as the two "Both" items, the
// first one is returned.
int IndexOf(const std::vector<Item> &items, const std::string &text)
{
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].text == text)
            return (int)i;
    return -1;
}

// Same lookup by the UTF-16 text, for names the code page cannot hold.
int IndexOf(const std::vector<Item> &items, const std::wstring &text)
{
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].wide == text)
            return (int)i;
    return -1;
}

// `Message` sets the state image directly. `SpaceKey` selects and focuses the item and presses
// Space as a user would. For applying, `Button` sends the `IDOK` command and `EnterKey` presses
// Return in the list.
enum class Check { Message, SpaceKey };
enum class Apply { Button, EnterKey };

// Zarninst.exe, zarn.exe and ZarnDLL.DLL together in a fresh folder, and the
// two Startup folders emptied before and after.
class ZarninstE2E : public ::testing::Test {
protected:
    // `box` is the temporary folder holding the copies, and `common` and `user` are the two
    // Startup folders with trailing backslashes. `tool` is a copy of testwin.exe in a folder whose
    // name contains a space.
    std::string box, common, user, tool;
    Process inst;
    HWND dlg = nullptr;
    RemoteList list;

    // The three binaries sit together so Zarninst finds zarn.exe beside itself; the tests expect
    // wrapped targets to be `box` + zarn.exe.
    void SetUp() override
    {
        box = MakeTempDir("inst");
        ASSERT_FALSE(box.empty());
        for (const char *file : {"Zarninst.exe", "zarn.exe", "ZarnDLL.DLL"})
            ASSERT_TRUE(CopyFileA(BinPath(file).c_str(), (box + file).c_str(), FALSE)) << file;
        // The space in "Test Apps" is what later tests assert, so that the target part of a
        // wrapped command gets quoted.
        CreateDirectoryA((box + "Test Apps").c_str(), NULL);
        tool = box + "Test Apps\\tool.exe";
        ASSERT_TRUE(CopyFileA(BinPath("testwin.exe").c_str(), tool.c_str(), FALSE));
        common = FolderPath(CSIDL_COMMON_STARTUP, true);
        user = FolderPath(CSIDL_STARTUP, true);
        ASSERT_FALSE(common.empty());
        ASSERT_FALSE(user.empty());
        // Every test relies on two distinct folders, one listed before the other.
        ASSERT_NE(common, user);
        // Emptied so only the shortcuts a test makes are listed.
        EmptyFolder(common);
        EmptyFolder(user);
    }
    void TearDown() override
    {
        // The remote block is released while the process still exists, before it is killed.
        list.Close();
        inst.Kill();
        // Paths are fetched again with `create` true, so folders a test removed exist again,
        // empty, for the next test.
        EmptyFolder(FolderPath(CSIDL_COMMON_STARTUP, true));
        EmptyFolder(FolderPath(CSIDL_STARTUP, true));
        RemoveTree(box);
    }

    // `EXPECT` rather than `ASSERT`, because `ASSERT` cannot return from a function with a value.
    // The path is returned so calls can fill vectors directly.
    std::string Link(const std::string &path, const std::string &target, const std::string &args = "")
    {
        LinkProps p;
        p.target = target;
        p.arguments = args;
        EXPECT_TRUE(MakeLink(path, p)) << path;
        return path;
    }
    // The form Zarninst lists as checked: zarn.exe as target, /J and the quoted tool path as
    // arguments, and the tool as icon. The listing test expects exactly the shortcuts made here to
    // be checked.
    std::string Wrapped(const std::string &path)
    {
        LinkProps p;
        p.target = box + "zarn.exe";
        p.arguments = "/J \"" + tool + "\"";
        p.iconPath = tool;
        EXPECT_TRUE(MakeLink(path, p)) << path;
        return path;
    }

    // Starts Zarninst and waits until its dialog has filled its list.
    // Started from another folder (with a trailing backslash) when given.
    bool Open(const std::wstring &from = L"")
    {
        // Default start: quoted path to the copy in `box`, with `box` as the working directory.
        if (from.empty()) {
            if (!inst.Start("\"" + box + "Zarninst.exe\"", box.c_str()))
                return false;
        } else {
            // Any running instance is ended first, because its process information in `inst.pi` is
            // overwritten below.
            inst.Kill();
            std::wstring cmd = L"\"" + from + L"Zarninst.exe\"";
            STARTUPINFOW si{};
            si.cb = sizeof si;
            // `CreateProcessW` may write to its command line, hence the writable `&cmd[0]`. On
            // failure `pi` is zeroed so later `Kill` and `Wait` calls have no stale handles.
            if (!CreateProcessW(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, from.c_str(), &si, &inst.pi)) {
                inst.pi = PROCESS_INFORMATION{};
                return false;
            }
        }
        // Waits for input idle, then for a window of the dialog class "#32770", then for it to be
        // visible, and finally opens the remote list. It returns false at the first stage that
        // fails.
        WaitForInputIdle(inst.pi.hProcess, 10000);
        dlg = WaitForProcessWindow(inst.Pid(), "#32770");
        if (!dlg || !WaitUntil([&] { return IsWindowVisible(dlg) != FALSE; }))
            return false;
        return list.Open(GetDlgItem(dlg, IDC_SHORTCUTS));
    }

    // With `Message` the state is set at once and nothing waits.
    void SetCheck(int index, bool check, Check how)
    {
        if (how == Check::Message) {
            list.SetCheck(index, check);
            return;
        }
        // Space toggles the focused item's checkbox, so the item is made focused and selected
        // first. Callers ask for the opposite of the current state, and the wait below then sees
        // the toggle.
        list.SetState(index, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        FocusWindow(dlg);
        SetFocusOnList();
        PressKey(0, VK_SPACE);
        EXPECT_TRUE(WaitUntil([&] { return list.Items()[index].checked == check; }));
    }
    // `SetFocus` only works for windows on the calling thread's input queue. Attaching to the
    // dialog's thread lets this process focus the other process's list, and detaching afterwards
    // undoes the link.
    void SetFocusOnList()
    {
        DWORD self = GetCurrentThreadId(), other = GetWindowThreadProcessId(dlg, NULL);
        AttachThreadInput(self, other, TRUE);
        SetFocus(list.list);
        AttachThreadInput(self, other, FALSE);
    }
    // "適用" or Enter; returns once the dialog has handled it (a button
    // press) or the list was filled anew (Enter, which must change things).
    void ApplyChanges(Apply how)
    {
        HIMAGELIST before = list.ImageList();
        if (how == Apply::Button) {
            HWND button = GetDlgItem(dlg, IDOK);
            DWORD_PTR r;
            // `SendMessageTimeoutA` returns once the dialog has handled the command, or after 20
            // s, and its result is ignored. This path does not wait for a refill, so it also
            // serves when applying changes nothing.
            SendMessageTimeoutA(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)button, SMTO_NORMAL,
                                20000, &r);
        } else {
            FocusWindow(dlg);
            SetFocusOnList();
            PressKey(0, VK_RETURN);
            // Enter gives no reply to wait on, so this waits for the image list to change. An
            // apply that changes nothing would time out here, which is why no-change tests use the
            // button.
            EXPECT_TRUE(WaitUntil([&] { return list.ImageList() != before; }, 20000)) << "no refill";
        }
    }
    // A `STILL_ACTIVE` result from `Wait` after 10 s means the process has not ended.
    bool Closed(DWORD *code = nullptr)
    {
        DWORD c = inst.Wait(10000);
        if (code)
            *code = c;
        return c != STILL_ACTIVE;
    }
};

TEST_F(ZarninstE2E, ListsTheShortcutsOfBothFoldersUserFirstEachReversed)
{
    // Its shortcut goes into the user folder, and the listed name must come back whole rather than
    // being cut at that byte.
    const std::string soft = "\x83\x5c\x83\x74\x83\x67";   // "ソフト": a trail byte is a backslash
    Link(common + "Alpha.lnk", tool);
    Wrapped(common + "Wrapped.lnk");
    Link(common + "Both.lnk", tool, "-c");
    // `readme.txt`, the folder and `Document.lnk`, whose target is a text document, are made but
    // left out of `listable`. `Ghost`, whose target does not exist, is still listed.
    WriteTextFile(common + "readme.txt", "not a shortcut");
    WriteTextFile(box + "notes.txt", "a document");
    Link(common + "Document.lnk", box + "notes.txt");
    CreateDirectoryA((common + "Folder").c_str(), NULL);
    Link(user + "Beta.lnk", tool, "-x");
    Link(user + "Ghost.lnk", "C:\\nowhere\\ghost.exe");
    Link(user + "Both.lnk", tool, "-u");
    Link(user + soft + ".lnk", tool);
    Wrapped(user + "Zed.lnk");

    // Expected: the folders as their own search finds them, listable ones only.
    const std::vector<std::string> listable = {"Alpha", "Wrapped", "Both", "Beta", "Ghost", soft, "Zed"};
    // Each folder's own enumeration order, reversed, with the user folder first and the common
    // folder after it.
    std::vector<std::string> expected;
    for (const std::string &dir : {user, common}) {
        std::vector<std::string> names = FolderEntries(dir);
        std::reverse(names.begin(), names.end());
        for (std::string name : names) {
            // Only names ending in .lnk lose four characters; readme.txt and Folder keep their
            // names and are then dropped as not listable.
            if (name.size() > 4 && name.substr(name.size() - 4) == ".lnk")
                name.resize(name.size() - 4);
            if (std::find(listable.begin(), listable.end(), name) != listable.end())
                expected.push_back(name);
        }
    }

    ASSERT_TRUE(Open());
    std::vector<Item> items = list.Items();
    EXPECT_EQ(expected, Texts(items));
    std::vector<std::string> shown = Texts(items);
    // "Both" exists in each folder, and both items must be shown.
    EXPECT_EQ(2, std::count(shown.begin(), shown.end(), "Both")) << "one item for each folder's shortcut";

    std::vector<int> images;
    for (const Item &item : items) {
        SCOPED_TRACE(item.text);
        // Only the two shortcuts made by `Wrapped` are checked.
        EXPECT_EQ(item.text == "Wrapped" || item.text == "Zed", item.checked);
        EXPECT_NE(0, item.data) << "each item carries its record";
        if (item.text == "Ghost") {
            EXPECT_EQ(-1, item.image) << "a missing program has no icon";
        } else {
            EXPECT_GE(item.image, 0);
            images.push_back(item.image);
        }
    }
    // After sorting, `unique` returns `end` only if no index repeats, so every shortcut with an
    // icon has an image of its own.
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images.end(), std::unique(images.begin(), images.end())) << "one image per shortcut";
    EXPECT_TRUE(list.ImageList());
}

// 105 shortcuts: 3 in the common folder and 102 in the user folder with missing targets. Exactly
// 100 are listed, all 3 common ones among them, yet a common one is shown last, after the user
// items.
TEST_F(ZarninstE2E, CollectsAtMostAHundredCommonFolderFirst)
{
    for (int i = 0; i < 3; i++)
        Link(common + "Common" + std::to_string(i) + ".lnk", tool);
    for (int i = 0; i < 102; i++)
        Link(user + "User" + std::to_string(i) + ".lnk", "C:\\nowhere\\tool" + std::to_string(i) + ".exe");
    ASSERT_TRUE(Open());
    std::vector<std::string> texts = Texts(list.Items());
    EXPECT_EQ(100u, texts.size());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "Common" + std::to_string(i)));
    EXPECT_TRUE(texts.back().rfind("Common", 0) == 0) << "the common folder's shortcuts come last";
}

TEST_F(ZarninstE2E, EmptyOrMissingFoldersGiveAnEmptyListAndApplyDoesNothing)
{
    // Two passes in one test, first with the folders empty and then with them removed. Each pass
    // starts a new Zarninst, since the previous pass closed it.
    for (bool missing : {false, true}) {
        SCOPED_TRACE(missing ? "folders missing" : "folders empty");
        if (missing) {
            RemoveTree(common);
            RemoveTree(user);
            ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(user.c_str()));
        }
        ASSERT_TRUE(Open());
        EXPECT_EQ(0, list.Count());
        HIMAGELIST images = list.ImageList();
        // The button path, because Enter would wait for a refill that must not happen.
        ApplyChanges(Apply::Button);
        EXPECT_EQ(images, list.ImageList()) << "the list was not filled again";
        EXPECT_EQ(0, list.Count());
        EXPECT_TRUE(inst.Running());
        // Posted so the dialog closes itself; `Closed` then waits for the process to end.
        PostMessageA(dlg, WM_CLOSE, 0, 0);
        EXPECT_TRUE(Closed());
    }
}

// Each parameter pairs a way of checking with a way of applying.
class ZarninstApply : public ZarninstE2E, public ::testing::WithParamInterface<std::pair<Check, Apply>> {};

TEST_P(ZarninstApply, CheckingWrapsUncheckingUnwrapsAndTheDialogStays)
{
    // Every property is set so the test can show that wrapping keeps working directory,
    // description and hotkey.
    LinkProps plain;
    plain.target = tool;
    plain.arguments = "-min \"My File.txt\"";
    plain.workingDirectory = box;
    plain.description = "a tool";
    plain.hotkey = MAKEWORD('T', HOTKEYF_CONTROL | HOTKEYF_ALT);
    plain.showCmd = SW_SHOWMINNOACTIVE;
    std::string path = user + "Tool.lnk";
    ASSERT_TRUE(MakeLink(path, plain));
    // `plain` now holds what the link actually stores, which is what the fully unwrapped shortcut
    // is compared with.
    ASSERT_TRUE(ReadLink(path, &plain));   // as the link object keeps it (Wine drops the show command)
    std::string other = Link(common + "Other.lnk", tool);
    // Write time of the untouched shortcut, checked after the apply.
    FILETIME otherTime = WriteTime(other);

    ASSERT_TRUE(Open());
    int index = IndexOf(list.Items(), "Tool");
    ASSERT_GE(index, 0);
    ASSERT_FALSE(list.Items()[index].checked);
    HIMAGELIST before = list.ImageList();

    SetCheck(index, true, GetParam().first);
    ApplyChanges(GetParam().second);
    EXPECT_NE(before, list.ImageList()) << "the list was filled again";
    EXPECT_TRUE(inst.Running()) << "applying keeps the dialog open";
    std::vector<Item> items = list.Items();
    ASSERT_EQ(2u, items.size());
    index = IndexOf(items, "Tool");
    ASSERT_GE(index, 0);
    EXPECT_TRUE(items[index].checked);
    EXPECT_FALSE(items[IndexOf(items, "Other")].checked);

    LinkProps wrapped;
    ASSERT_TRUE(ReadLink(path, &wrapped));
    // Compared without case, since the stored path's letter case may differ from `box`.
    EXPECT_TRUE(lstrcmpiA((box + "zarn.exe").c_str(), wrapped.target.c_str()) == 0) << wrapped.target;
    // `rfind` from position 0 returning 0 means the arguments start with /J and a quote.
    EXPECT_EQ(0u, wrapped.arguments.rfind("/J \"", 0)) << wrapped.arguments;
    EXPECT_EQ(plain.workingDirectory, wrapped.workingDirectory);
    EXPECT_EQ(plain.description, wrapped.description);
    EXPECT_EQ(plain.hotkey, wrapped.hotkey);
    EXPECT_TRUE(SameTime(otherTime, WriteTime(other))) << "an unchanged shortcut is not written";

    before = list.ImageList();
    SetCheck(index, false, GetParam().first);
    ApplyChanges(GetParam().second);
    EXPECT_NE(before, list.ImageList());
    items = list.Items();
    ASSERT_EQ(2u, items.size());
    EXPECT_FALSE(items[IndexOf(items, "Tool")].checked);
    LinkProps restored;
    ASSERT_TRUE(ReadLink(path, &restored));
    // Unwrapping must restore every stored property exactly.
    EXPECT_EQ(plain, restored);
    EXPECT_TRUE(inst.Running());
}

INSTANTIATE_TEST_SUITE_P(Ways, ZarninstApply,
                         ::testing::Values(std::make_pair(Check::Message, Apply::Button),
                                           std::make_pair(Check::SpaceKey, Apply::EnterKey)),
                         [](const ::testing::TestParamInfo<std::pair<Check, Apply>> &info) {
                             // Test names become "MessageButton" and "SpaceKeyEnter".
                             return std::string(info.param.first == Check::Message ? "Message" : "SpaceKey") +
                                    (info.param.second == Apply::Button ? "Button" : "Enter");
                         });

TEST_F(ZarninstE2E, ApplyWithoutChangeWritesNothingAndKeepsTheList)
{
    // One plain, one wrapped and one common shortcut. Each is dated back so that any rewrite shows
    // in its write time.
    std::vector<std::string> paths = {Link(user + "Plain.lnk", tool), Wrapped(user + "Wrapped.lnk"),
                                      Link(common + "Flipped.lnk", tool)};
    std::vector<FILETIME> times;
    for (const std::string &p : paths) {
        ASSERT_TRUE(DateBack(p)) << p;
        times.push_back(WriteTime(p));
    }

    ASSERT_TRUE(Open());
    std::vector<Item> before = list.Items();
    HIMAGELIST images = list.ImageList();
    int flipped = IndexOf(before, "Flipped");
    // Checked and then unchecked, so the dialog ends with no net change to apply.
    list.SetCheck(flipped, true);   // changed and changed back: no change
    list.SetCheck(flipped, false);
    ApplyChanges(Apply::Button);

    // An equal image-list handle means no refill took place; the message is shown only when that
    // fails.
    EXPECT_EQ(images, list.ImageList()) << "the list was filled again";
    std::vector<Item> after = list.Items();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); i++) {
        // The same `lParam` records in the same order show that the items were not rebuilt.
        EXPECT_EQ(before[i].data, after[i].data) << before[i].text;
        EXPECT_EQ(before[i].checked, after[i].checked) << before[i].text;
    }
    for (size_t i = 0; i < paths.size(); i++)
        EXPECT_TRUE(SameTime(times[i], WriteTime(paths[i]))) << paths[i];
}

// A file that another program holds open for reading only can be read but
// not saved. (A read-only attribute would not do here: Wine leaves that to
// the file's Unix permissions, which do not stop the root user.)
TEST_F(ZarninstE2E, ShortcutThatCannotBeWrittenShowsItsOldStateAgain)
{
    std::string locked = Link(user + "Locked.lnk", tool);
    std::string open = Link(user + "Open.lnk", tool);
    // Shared for reading only, so Zarninst can read the file but any open for writing fails.
    // `release` closes the handle when the test body ends, before `TearDown` empties the folder.
    HANDLE hold = CreateFileA(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hold);
    std::unique_ptr<void, BOOL (WINAPI *)(HANDLE)> release(hold, CloseHandle);
    LinkProps lockedBefore;
    ASSERT_TRUE(ReadLink(locked, &lockedBefore));

    ASSERT_TRUE(Open());
    std::vector<Item> items = list.Items();
    // Both are checked. After applying, Locked, which could not be written, shows unchecked again,
    // while Open is wrapped.
    list.SetCheck(IndexOf(items, "Locked"), true);
    list.SetCheck(IndexOf(items, "Open"), true);
    HIMAGELIST images = list.ImageList();
    ApplyChanges(Apply::Button);

    EXPECT_NE(images, list.ImageList()) << "the list was filled again";
    items = list.Items();
    ASSERT_EQ(2u, items.size());
    EXPECT_FALSE(items[IndexOf(items, "Locked")].checked);
    EXPECT_TRUE(items[IndexOf(items, "Open")].checked);
    LinkProps lockedAfter;
    ASSERT_TRUE(ReadLink(locked, &lockedAfter));
    EXPECT_EQ(lockedBefore, lockedAfter);
}

// Arguments too long to come back from a wrapped shortcut leave it as it
// was: 5000 bytes, and a command whose wrapped text would pass the 1023
// bytes that are read back. One that just fits is wrapped and comes back;
// one wrapped in the plain form of earlier versions unwraps as it was.
TEST_F(ZarninstE2E, ShortcutsThatCouldNotComeBackAreLeftAsTheyWere)
{
    auto argumentsFor = [&](size_t n) { return Utf8(ArgumentsFor(W(tool), n)); };   // only 'a's
    // Because the tool path contains a space, the wrapped form quotes it with escaped quotes,
    // which adds bytes to the wrapped text.
    ASSERT_NE(std::string::npos, tool.find(' ')) << "the target part is quoted";
    std::string long5000 = Link(user + "Long.lnk", tool, std::string(5000, 'x'));
    std::string over = Link(user + "Over.lnk", tool, argumentsFor(1024));
    LinkProps fits;
    fits.target = tool;
    // After wrapping, Fits' arguments are checked to be 1022 bytes long, so `n` counts the wrapped
    // text. Over's 1024 passes the 1023 bytes that are read back.
    fits.arguments = argumentsFor(1022);
    fits.workingDirectory = box;
    std::string fitsPath = user + "Fits.lnk";
    ASSERT_TRUE(MakeLink(fitsPath, fits));
    // Reread so `fits` is the stored form compared at the end.
    ASSERT_TRUE(ReadLink(fitsPath, &fits));
    LinkProps old;
    old.target = box + "zarn.exe";
    // Inner quotes are escaped as \" and the backslash before the closing quote is doubled.
    // Unwrapping gives the target `tool` and the arguments /d "C:\Program Files\App\" with a
    // single backslash, as checked below.
    old.arguments = "/J \"\\\"" + tool + "\\\" /d \\\"C:\\Program Files\\App\\\\\"\"";
    old.iconPath = tool;
    std::string oldPath = user + "Old.lnk";
    ASSERT_TRUE(MakeLink(oldPath, old));
    // Raw bytes, so these two files can be compared byte for byte after applying.
    std::string longBytes = ReadTextFile(long5000), overBytes = ReadTextFile(over);

    ASSERT_TRUE(Open());
    std::vector<Item> items = list.Items();
    for (const char *name : {"Long", "Over", "Fits"})
        list.SetCheck(IndexOf(items, name), true);
    // Old is listed as checked because its target is zarn.exe with /J arguments.
    ASSERT_TRUE(items[IndexOf(items, "Old")].checked);
    list.SetCheck(IndexOf(items, "Old"), false);
    HIMAGELIST images = list.ImageList();
    ApplyChanges(Apply::Button);
    EXPECT_NE(images, list.ImageList()) << "the list was filled again";

    items = list.Items();
    ASSERT_EQ(4u, items.size());
    EXPECT_FALSE(items[IndexOf(items, "Long")].checked);
    EXPECT_FALSE(items[IndexOf(items, "Over")].checked);
    EXPECT_TRUE(items[IndexOf(items, "Fits")].checked);
    EXPECT_FALSE(items[IndexOf(items, "Old")].checked);
    EXPECT_TRUE(longBytes == ReadTextFile(long5000)) << "5000 bytes of arguments: the file is unchanged";
    EXPECT_TRUE(overBytes == ReadTextFile(over)) << "1024 bytes wrapped: the file is unchanged";
    LinkProps wrapped, restored;
    ASSERT_TRUE(ReadLink(fitsPath, &wrapped));
    EXPECT_EQ(1022u, wrapped.arguments.size());
    ASSERT_TRUE(ReadLink(oldPath, &restored));
    EXPECT_EQ(tool, restored.target);
    EXPECT_EQ("/d \"C:\\Program Files\\App\\\"", restored.arguments);
    // Unwrapping clears the icon path that the wrapped form had set to the tool.
    EXPECT_EQ("", restored.iconPath);

    // Unchecking Fits must give back the shortcut exactly as `fits` was stored.
    list.SetCheck(IndexOf(items, "Fits"), false);
    ApplyChanges(Apply::Button);
    EXPECT_FALSE(list.Items()[IndexOf(list.Items(), "Fits")].checked);
    ASSERT_TRUE(ReadLink(fitsPath, &restored));
    EXPECT_EQ(fits, restored);
}

// Shortcuts whose names, program folders or arguments lie outside the code
// page: listed under their full names with their programs' icons, wrapped
// with every character, and given back exactly. Zarninst itself runs from
// such a folder, so the wrapped shortcuts start the zarn.exe there.
TEST_F(ZarninstE2E, ShortcutsOutsideTheCodePageWrapAndComeBackWhole)
{
    WCHAR system[MAX_PATH];
    ASSERT_TRUE(GetSystemDirectoryW(system, MAX_PATH));
    // Notepad's path has no space, so its wrapped form below is not quoted; the other two targets
    // are.
    const std::wstring notepad = std::wstring(system) + L"\\notepad.exe";
    const std::wstring document = L"C:\\\u30C7\u30FC\u30BF\\Caf\u00e9 \u2013 \u2603.txt";
    // The folder name holds characters outside the code page, among them a surrogate pair. A
    // second set of the three binaries is copied there, and Zarninst is started from it.
    const std::wstring wideDir = W(box) + L"Caf\u00e9 \u2603 \U0001F600";
    const std::wstring wideTool = wideDir + L"\\t\u00f6\u00f6l.exe";
    ASSERT_TRUE(CreateDirectoryW(wideDir.c_str(), NULL));
    ASSERT_TRUE(CopyFileW(W(tool).c_str(), wideTool.c_str(), FALSE));
    for (const wchar_t *file : {L"Zarninst.exe", L"zarn.exe", L"ZarnDLL.DLL"})
        ASSERT_TRUE(CopyFileW((W(box) + file).c_str(), (wideDir + L"\\" + file).c_str(), FALSE));
    ASSERT_NE(std::string::npos, tool.find(' ')) << "the target part is quoted";

    struct Case {
        std::wstring file, name, target, arguments, wrapped;
        LinkPropsW plain;
    } cases[] = {
        {W(user) + L"Notepad.lnk", L"Notepad", notepad, document, L"/J \"" + notepad + L" " + document + L"\""},
        {W(user) + L"Caf\u00e9 \u2603.lnk", L"Caf\u00e9 \u2603", W(tool), L"-x", L"/J \"\\\"" + W(tool) + L"\\\" -x\""},
        {W(common) + L"Wide.lnk", L"Wide", wideTool, L"\"\U0001F600\" \u00e9",
         L"/J \"\\\"" + wideTool + L"\\\" \\\"\U0001F600\\\" \u00e9\""},
    };
    for (Case &c : cases) {
        c.plain.target = c.target;
        c.plain.arguments = c.arguments;
        c.plain.workingDirectory = wideDir;
        c.plain.description = L"\u2603";
        c.plain.hotkey = MAKEWORD('W', HOTKEYF_CONTROL | HOTKEYF_ALT);
        ASSERT_TRUE(MakeLink(c.file, c.plain));
        ASSERT_TRUE(ReadLink(c.file, &c.plain));
        ASSERT_EQ(c.target, c.plain.itemPath) << "the link's item list keeps the target whole";
        ASSERT_EQ(c.arguments, c.plain.arguments);
    }

    // Runs Zarninst from `wideDir`; the trailing backslash is what `Open` expects.
    ASSERT_TRUE(Open(wideDir + L"\\"));
    std::vector<Item> items = list.Items();
    ASSERT_EQ(3u, items.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        int index = IndexOf(items, c.name);
        ASSERT_GE(index, 0) << "listed under its full name";
        EXPECT_FALSE(items[index].checked);
        EXPECT_GE(items[index].image, 0) << "the icon of the program, found by its full name";
        list.SetCheck(index, true);
    }
    HIMAGELIST images = list.ImageList();
    ApplyChanges(Apply::Button);
    EXPECT_NE(images, list.ImageList()) << "the list was filled again";

    items = list.Items();
    for (const Case &c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        int index = IndexOf(items, c.name);
        ASSERT_GE(index, 0);
        EXPECT_TRUE(items[index].checked);
        LinkPropsW wrapped;
        ASSERT_TRUE(ReadLink(c.file, &wrapped));
        // The zarn.exe beside this Zarninst, in the wide folder.
        EXPECT_TRUE(lstrcmpiW((wideDir + L"\\zarn.exe").c_str(), wrapped.itemPath.c_str()) == 0)
            << Utf8(wrapped.itemPath);
        EXPECT_EQ(c.wrapped, wrapped.arguments);
        // The wrapped shortcut's icon path is set to the original target.
        EXPECT_EQ(c.target, wrapped.iconPath);
        EXPECT_EQ(c.plain.workingDirectory, wrapped.workingDirectory);
        EXPECT_EQ(c.plain.description, wrapped.description);
        EXPECT_EQ(c.plain.hotkey, wrapped.hotkey);
        list.SetCheck(index, false);
    }
    images = list.ImageList();
    ApplyChanges(Apply::Button);
    EXPECT_NE(images, list.ImageList()) << "the list was filled again";

    items = list.Items();
    for (const Case &c : cases) {
        SCOPED_TRACE(Utf8(c.name));
        int index = IndexOf(items, c.name);
        ASSERT_GE(index, 0);
        EXPECT_FALSE(items[index].checked);
        LinkPropsW restored;
        ASSERT_TRUE(ReadLink(c.file, &restored));
        EXPECT_EQ(c.plain, restored);
    }
}

TEST_F(ZarninstE2E, OneHeaderlessColumnTwoPixelsNarrowerThanTheList)
{
    Link(user + "Tool.lnk", tool);
    ASSERT_TRUE(Open());
    RECT client;
    GetClientRect(list.list, &client);
    // `LVM_GETCOLUMNWIDTH` gives 0 for a column that does not exist, which is how the next line
    // detects a single column.
    EXPECT_EQ(client.right - 2, SendMessageA(list.list, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(0, SendMessageA(list.list, LVM_GETCOLUMNWIDTH, 1, 0)) << "a single column";

    LONG style = GetWindowLongA(list.list, GWL_STYLE);
    EXPECT_EQ(LVS_REPORT, style & LVS_TYPEMASK);
    EXPECT_TRUE(style & LVS_NOCOLUMNHEADER);
    HWND header = (HWND)SendMessageA(list.list, LVM_GETHEADER, 0, 0);
    // A header window may exist despite `LVS_NOCOLUMNHEADER`; if so, it must be hidden or have no
    // height.
    if (header) {
        RECT r;
        GetWindowRect(header, &r);
        EXPECT_TRUE(!IsWindowVisible(header) || r.bottom == r.top) << "the header takes no room";
    }
    DWORD ex = (DWORD)SendMessageA(list.list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
    EXPECT_EQ((DWORD)(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT), ex & (LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
    // `WS_EX_APPWINDOW` gives the dialog its own taskbar button.
    EXPECT_TRUE(GetWindowLongA(dlg, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    EXPECT_EQ(L"Zarninst", WindowTextW(dlg));
}

class ZarninstAbout : public ZarninstE2E, public ::testing::WithParamInterface<UINT> {};

TEST_P(ZarninstAbout, SystemCommandOpensTheAboutBoxOwnedByTheDialog)
{
    ASSERT_TRUE(Open());
    // Posted, not sent, because the About box runs modally and a sent message would not return
    // until it closed.
    PostMessageA(dlg, WM_SYSCOMMAND, GetParam(), 0);
    HWND about = nullptr;
    // The box has its caption before its controls; it is shown once they are all there.
    ASSERT_TRUE(WaitUntil([&] {
        return (about = FindTitledWindow(inst.Pid(), ABOUT_CAPTION)) != nullptr && IsWindowVisible(about);
    }));
    EXPECT_EQ(dlg, GetWindow(about, GW_OWNER));
    // A modal box disables its owner until it closes.
    EXPECT_FALSE(IsWindowEnabled(dlg)) << "modal to the dialog";
    EXPECT_EQ(L"Zarninst Version 1.0a", WindowTextW(FindWindowExW(about, NULL, L"Static", L"Zarninst Version 1.0a")));

    // Posts a click of OK; the wait below checks that the box is destroyed and the dialog enabled
    // again.
    PostMessageA(about, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), (LPARAM)GetDlgItem(about, IDOK));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(about); }));
    EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(dlg) != FALSE; }));
    EXPECT_TRUE(inst.Running());
}

// The two system command ids must each open the About box.
INSTANTIATE_TEST_SUITE_P(Ids, ZarninstAbout, ::testing::Values(16u, 31u));

class ZarninstEnd : public ZarninstE2E, public ::testing::WithParamInterface<const char *> {};

TEST_P(ZarninstEnd, EndsTheProgram)
{
    Link(user + "Tool.lnk", tool);
    ASSERT_TRUE(Open());
    std::string how = GetParam();
    // Escape is pressed with the dialog in front. The other two ways post the close command or
    // `WM_CLOSE`, and each must end the process with exit code 0.
    if (how == "Escape") {
        FocusWindow(dlg);
        PressKey(0, VK_ESCAPE);
    } else if (how == "CloseBox") {
        PostMessageA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else {
        PostMessageA(dlg, WM_CLOSE, 0, 0);
    }
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(Closed(&code));
    EXPECT_EQ(0u, code);
}

INSTANTIATE_TEST_SUITE_P(Ways, ZarninstEnd, ::testing::Values("Escape", "CloseBox", "WmClose"));

// A shortcut wrapped by Zarninst and run as the shell runs it starts Zarn,
// which starts the program and trays its window; unwrapping gives back the
// very shortcut the user had.
TEST_F(ZarninstE2E, LogOnRoad)
{
    ASSERT_EQ(nullptr, FindZarnWindow()) << "another Zarn would take the command";
    LinkProps plain;
    plain.target = tool;
    // The quoted part of the arguments means the wrap has to escape quotes.
    plain.arguments = "\"/title=Logon Road\" /late=100";
    plain.workingDirectory = box + "Test Apps";
    plain.description = "starts at log-on";
    std::string path = user + "Tool.lnk";
    ASSERT_TRUE(MakeLink(path, plain));
    ASSERT_TRUE(ReadLink(path, &plain));

    ASSERT_TRUE(Open());
    list.SetCheck(IndexOf(list.Items(), "Tool"), true);
    ApplyChanges(Apply::Button);
    // There is only one shortcut, so it is item 0.
    ASSERT_TRUE(list.Items()[0].checked);
    // Zarninst is closed before the wrapped shortcut is run.
    PostMessageA(dlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(Closed());

    LinkProps wrapped;
    ASSERT_TRUE(ReadLink(path, &wrapped));
    Process zarn;
    // Run as the shell runs a shortcut: quoted target, its arguments, and the link's working
    // directory.
    ASSERT_TRUE(zarn.Start("\"" + wrapped.target + "\" " + wrapped.arguments, wrapped.workingDirectory.c_str()));
    // Waits for Zarn's own window, found by its class in Zarn's process.
    HWND zarnWindow = WaitForProcessWindow(zarn.Pid(), ZARN_CLASS_NAME);
    ASSERT_TRUE(zarnWindow);
    HWND w = nullptr;
    // A pid of 0, since the program is started by Zarn rather than by this test. The title comes
    // from the `/title=` argument.
    EXPECT_TRUE(WaitUntil([&] { return (w = FindTitledWindow(0, L"Logon Road")) != nullptr; }, 20000))
        << "Zarn did not start the program";
    if (w) {
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        EXPECT_STREQ(TESTWIN_CLASS, cls);
        // Trayed means hidden and reported as registered by Zarn.
        EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(w) && AskRegistered(zarnWindow, w) == 1; }, 20000))
            << "the program's window was not trayed";
    }
    // Closing Zarn must end it with exit code 0.
    PostMessageA(zarnWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, zarn.Wait(10000));
    if (w) {
        // Shown by the window's own thread, which may come to it after Zarn has ended.
        EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(w) != 0; })) << "ending Zarn gives the window back";
        // The testwin process is ended so it outlives no test.
        KillWindowProcess(w);
    }

    // A new Zarninst unwraps the shortcut, which must then equal the one first stored.
    ASSERT_TRUE(Open());
    list.SetCheck(IndexOf(list.Items(), "Tool"), false);
    ApplyChanges(Apply::Button);
    EXPECT_FALSE(list.Items()[0].checked);
    LinkProps restored;
    ASSERT_TRUE(ReadLink(path, &restored));
    EXPECT_EQ(plain, restored);
}

}  // namespace
