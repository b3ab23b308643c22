// Zarninst's shortcut reader, writer, wrapping and unwrapping, with real
// link files made through the shell's link object in a temporary folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <commctrl.h>
#include "LinkFiles.h"
#include "Shortcut.h"
#include "Support.h"
#include "ComApartment.h"

namespace {

// Returns the whole file as ReadTextFile gives it; the refusal tests compare this before and after
// an operation to prove not one byte of the link changed.
std::string FileBytes(const std::string &path) { return ReadTextFile(path); }

// True for any path the file system knows, file or folder alike, so it also catches a folder or a
// link without ".lnk" made by mistake.
bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Each test gets a fresh temporary folder holding a copy of testwin.exe as tool.exe, a real target
// with an icon; TearDown removes the folder with every link and file the test made in it.
class Shortcuts : public ::testing::Test {
protected:
    std::string dir;    // with a trailing backslash
    std::string tool;   // a real program file with an icon

    void SetUp() override
    {
        // MakeTempDir gives an empty string on failure; the assert stops the test before any path
        // is built on an empty folder name.
        dir = MakeTempDir("lnk");
        ASSERT_FALSE(dir.empty());
        tool = dir + "tool.exe";
        ASSERT_TRUE(CopyFileA(BinPath("testwin.exe").c_str(), tool.c_str(), FALSE));
    }
    void TearDown() override { RemoveTree(dir); }

    // Makes the link at dir + name and returns its path; a failing MakeLink is only an EXPECT, so
    // the test goes on and the ReadShortcut calls that follow report the missing file.
    std::string Link(const std::string &name, const LinkProps &p)
    {
        std::string path = dir + name;
        EXPECT_TRUE(MakeLink(path, p)) << path;
        return path;
    }
    // Shorthand for a link with only a target and arguments; every other property keeps the
    // LinkProps defaults.
    std::string Link(const std::string &name, const std::string &target, const std::string &args = "")
    {
        LinkProps p;
        p.target = target;
        p.arguments = args;
        return Link(name, p);
    }
    // Where wrapping must point: zarn.exe in the folder of the test binaries, beside the program
    // that does the wrapping.
    static std::string ZarnPath() { return BinDir() + "zarn.exe"; }
};

/* ---- reading ---- */

TEST_F(Shortcuts, ReadCopiesEveryFieldInItsOwnCase)
{
    LinkProps p;
    p.target = tool;
    p.arguments = "-Min \"My File.txt\"";
    p.iconPath = tool;
    p.iconIndex = 3;
    p.workingDirectory = "C:\\Work Dir";
    std::string path = Link("Tool.lnk", p);

    ShortcutInfo info;
    // Set beforehand so that the expected -1 below shows that reading resets imageIndex rather
    // than leaving an earlier value.
    info.imageIndex = 7;
    ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &info));
    EXPECT_FALSE(info.wrapped);
    EXPECT_STREQ(W(path).c_str(), info.linkPath);
    EXPECT_STREQ(W(tool).c_str(), info.target);
    EXPECT_STREQ(L"-Min \"My File.txt\"", info.arguments);
    // The display name is the file name without ".lnk": "Tool.lnk" gives "Tool".
    EXPECT_STREQ(L"Tool", info.displayName);
    EXPECT_STREQ(W(tool).c_str(), info.iconPath);
    EXPECT_EQ(3, info.iconIndex);
    EXPECT_NE(nullptr, info.icon);
    EXPECT_EQ(-1, info.imageIndex);
    EXPECT_STREQ(L"C:\\Work Dir", info.workingDirectory);
}

// Pins how a path given to ReadShortcut is opened and named; linkPath always keeps the path
// exactly as passed.
TEST_F(Shortcuts, LinkPathRule)
{
    // A second Tool link in a subfolder with an upper-case extension: it must open under its own
    // name and get the same display name.
    CreateDirectoryA((dir + "upper").c_str(), NULL);
    std::string lower = Link("Tool.lnk", tool);
    std::string upper = Link("upper\\Tool.LNK", tool);
    Link("tools.lnk", tool);
    Link("abc.lnk", tool);
    Link("ab.lnk", tool);
    // desktop.ini is a real file whose name does not end in ".lnk", and notalink.lnk ends in
    // ".lnk" but holds text, so neither loads as a link.
    WriteTextFile(dir + "desktop.ini", "[.ShellClassInfo]\r\n");
    WriteTextFile(dir + "notalink.lnk", "this is text");

    // By these rows the display name is the given name with its last four characters dropped,
    // whether or not ".lnk" was added for opening: "tools" opens tools.lnk and gives "t", "abc"
    // gives an empty name. The last row is the folder plus over 300 characters, past 260 wide
    // characters, and fails.
    struct Case {
        std::string path;
        int result;
        const char *displayName;
    } cases[] = {
        {lower, 1, "Tool"},
        {upper, 1, "Tool"},                   // opened under its own name
        {dir + "tools", 1, "t"},              // tools.lnk is opened; four characters dropped
        {dir + "abc", 1, ""},                 // abc.lnk: an empty name
        {dir + "ab.lnk", 1, "ab"},
        {dir + "desktop.ini", 0, ""},         // desktop.ini.lnk does not exist
        {dir + "notalink.lnk", 0, ""},
        {dir + "missing.lnk", 0, ""},
        {dir + "Tool.LNK.d\\x", 0, ""},       // ".lnk" anywhere: that very path
        {dir + std::string(300, 'x') + ".lnk", 0, ""},   // does not fit 260 wide characters
    };
    for (const Case &c : cases) {
        ShortcutInfo info;
        EXPECT_EQ(c.result, ReadShortcut(W(c.path).c_str(), &info)) << c.path;
        // Checked on failures too: a failed read still records the path it was given.
        EXPECT_STREQ(W(c.path).c_str(), info.linkPath) << "never with .lnk added";
        if (c.result) {
            EXPECT_STREQ(W(c.displayName).c_str(), info.displayName) << c.path;
        }
    }
}

// By these rows a target is listed (result 1) when its path holds ".exe" or ".com" in any case,
// even inside a folder name, and need not exist; one holding "zarn.exe" in any case, even followed
// by ".bat", is listed as wrapped. A folder, a batch file and a text file are not listed.
TEST_F(Shortcuts, OnlyExeAndComTargetsAreListed)
{
    CreateDirectoryA((dir + "x.exe.d").c_str(), NULL);
    WriteTextFile(dir + "x.exe.d\\run.bat", "@echo off\r\n");
    WriteTextFile(dir + "run.bat", "@echo off\r\n");
    WriteTextFile(dir + "readme.txt", "text");
    // An empty file: nothing about the target's content is checked, only its name.
    WriteTextFile(dir + "old.COM", "");
    struct Case {
        std::string target;
        int result;
        bool wrapped;
    } cases[] = {
        {dir + "readme.txt", 0, false},
        {dir.substr(0, dir.size() - 1), 0, false},   // the folder itself
        {dir + "run.bat", 0, false},
        {dir + "x.exe.d\\run.bat", 1, false},   // ".exe" merely contained
        {dir + "old.COM", 1, false},
        {tool, 1, false},
        {"C:\\Tools\\ZARN.EXE", 1, true},
        {"C:\\Tools\\zarn.exe", 1, true},
        {"C:\\Tools\\zarn.exe.bat", 1, true},
    };
    // Each row gets its own link, t0.lnk, t1.lnk and so on, so no row reads another's file.
    int i = 0;
    for (const Case &c : cases) {
        std::string path = Link("t" + std::to_string(i++) + ".lnk", c.target);
        ShortcutInfo info;
        EXPECT_EQ(c.result, ReadShortcut(W(path).c_str(), &info)) << c.target;
        EXPECT_EQ(c.wrapped, info.wrapped) << c.target;
        if (c.result) {
            EXPECT_STREQ(W(c.target).c_str(), info.target);
        }
    }
}

TEST_F(Shortcuts, IconComesFromTheIconLocationOrElseTheTarget)
{
    // Three sources of icon: an icon location on a missing target, no icon location on a real
    // target, and neither, which still reads with result 1.
    LinkProps fromIcon;
    fromIcon.target = dir + "missing.exe";
    fromIcon.iconPath = tool;
    std::string withIcon = Link("icon.lnk", fromIcon);
    std::string fromTarget = Link("target.lnk", tool);
    std::string none = Link("none.lnk", dir + "missing.exe");

    ShortcutInfo a, b, c;
    ASSERT_EQ(1, ReadShortcut(W(withIcon).c_str(), &a));
    ASSERT_EQ(1, ReadShortcut(W(fromTarget).c_str(), &b));
    ASSERT_EQ(1, ReadShortcut(W(none).c_str(), &c));
    EXPECT_NE(nullptr, a.icon);
    EXPECT_NE(nullptr, b.icon);
    // Taking the icon from the target does not fill in iconPath; the record keeps the link's own
    // empty icon location.
    EXPECT_STREQ(L"", b.iconPath);
    EXPECT_EQ(nullptr, c.icon) << "a missing target has no icon, which is no failure";
    EXPECT_EQ(-1, c.imageIndex);

    // GetIconInfo hands out bitmaps the caller must delete; hbmColor is null for a monochrome
    // icon, so the width is taken from the mask then, which has the same width.
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(b.icon, &ii));
    BITMAP bm{};
    GetObject(ii.hbmColor ? ii.hbmColor : ii.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), bm.bmWidth) << "the shell's large icon";
    if (ii.hbmColor)
        DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);

    /* a record read again gives up its earlier icon and starts afresh */
    ASSERT_EQ(1, ReadShortcut(W(none).c_str(), &b));
    // Reading none.lnk into b, which held an icon, leaves it with none.
    EXPECT_EQ(nullptr, b.icon);
    // A failed read also clears the record: no icon, icon index -1 and an empty target.
    EXPECT_EQ(0, ReadShortcut(W(dir + "missing.lnk").c_str(), &a));
    EXPECT_EQ(nullptr, a.icon);
    EXPECT_EQ(-1, a.iconIndex);
    EXPECT_STREQ(L"", a.target);
}

// Values are read in UTF-16 into buffers of 1024 units: one that fills its
// buffer is cut to 1023 units and marked, and no half of a surrogate pair
// is kept.
TEST_F(Shortcuts, LongValuesAreCutTo1023Units)
{
    const std::wstring emoji = L"\U0001F600";   // a surrogate pair
    LinkPropsW p;
    p.target = W(tool);
    // 1500 units, past the 1023 a buffer of 1024 can hold with its terminator, so it must come
    // back as 1023.
    p.arguments = std::wstring(1500, L'a');
    p.workingDirectory = L"C:\\" + std::wstring(1500, L'w');
    p.iconPath = L"C:\\" + std::wstring(1500, L'i');
    std::wstring ascii = W(dir) + L"ascii.lnk";
    ASSERT_TRUE(MakeLink(ascii, p));
    // 1022 + 2 = 1024 units: the 1023rd unit is the high half of the pair, which the reader drops,
    // leaving 1022 units.
    p.arguments = std::wstring(1022, L'a') + emoji;   // the cut falls inside the pair
    std::wstring pair = W(dir) + L"pair.lnk";
    ASSERT_TRUE(MakeLink(pair, p));
    // Exactly 1023 units fill the buffer, so the value comes back whole but is still marked cut.
    p.arguments = std::wstring(1021, L'a') + emoji;   // 1023 units: whole, but cannot be told from a cut
    std::wstring pair2 = W(dir) + L"pair2.lnk";
    ASSERT_TRUE(MakeLink(pair2, p));
    // 1011 + 2 (SO HYO as two units) + 2 + 4 + 2 (the pair) + 1 = 1022 units; the limit counts
    // units, so this is not cut.
    p.arguments = std::wstring(1011, L'a') + W(SO HYO) + L"\u00e9\u2603" + std::wstring(4, L'x') + emoji + L"\u3042";
    p.workingDirectory = L"C:\\Work";
    // Only the arguments could mark this record cut: the working directory is short and the icon
    // location empty.
    p.iconPath = L"";
    std::wstring whole = W(dir) + L"whole.lnk";   // 1022 units, far more bytes in any code page
    ASSERT_TRUE(MakeLink(whole, p));
    ASSERT_EQ(1022u, p.arguments.size());

    ShortcutInfo info;
    ASSERT_EQ(1, ReadShortcut(ascii.c_str(), &info));
    EXPECT_EQ(std::wstring(1023, L'a'), (LPCWSTR)info.arguments);
    EXPECT_EQ(1023, info.workingDirectory.GetLength());
    EXPECT_EQ(1023, info.iconPath.GetLength());
    // One cut field marks the whole record.
    EXPECT_TRUE(info.cut);
    ASSERT_EQ(1, ReadShortcut(pair.c_str(), &info));
    EXPECT_EQ(std::wstring(1022, L'a'), (LPCWSTR)info.arguments) << "no half of a pair is kept";
    EXPECT_TRUE(info.cut);
    ASSERT_EQ(1, ReadShortcut(pair2.c_str(), &info));
    EXPECT_EQ(std::wstring(1021, L'a') + emoji, (LPCWSTR)info.arguments);
    EXPECT_TRUE(info.cut);
    // info is reused from the three cut reads above, so false here also shows that each read
    // resets cut.
    ASSERT_EQ(1, ReadShortcut(whole.c_str(), &info));
    EXPECT_EQ(p.arguments, (LPCWSTR)info.arguments);
    EXPECT_FALSE(info.cut) << "1022 units cannot have been cut";
}

// SO and HYO have trail bytes 0x5C, which look like backslashes to a byte-wise reader; the target,
// the display name and the arguments must all come back as the whole conversions of their code
// page text.
TEST_F(Shortcuts, DoubleByteNamesWithBackslashTrailBytes)
{
    std::string folder = dir + SO HYO;   // trail bytes 0x5C
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), NULL));
    std::string target = folder + "\\" A_KANA "TOOL.EXE";
    ASSERT_TRUE(CopyFileA(tool.c_str(), target.c_str(), FALSE));
    std::string path = folder + "\\" SO HYO ".lnk";
    LinkProps p;
    p.target = target;
    p.arguments = "-" SO " " HYO;
    ASSERT_TRUE(MakeLink(path, p));

    ShortcutInfo info;
    ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &info));
    EXPECT_STREQ(W(target).c_str(), info.target);
    // The name is taken from "SO HYO.lnk" with ".lnk" dropped after HYO's 0x5C trail byte, not at
    // it.
    EXPECT_STREQ(W(SO HYO).c_str(), info.displayName);
    EXPECT_STREQ(W("-" SO " " HYO).c_str(), info.arguments);
    EXPECT_NE(nullptr, info.icon);
    EXPECT_FALSE(info.wrapped);
}

/* ---- writing ---- */

TEST_F(Shortcuts, WriterChangesOnlyAnExistingFile)
{
    // WriteShortcut must not create a link: for a missing file, with or without ".lnk", it returns
    // 0 and neither name exists afterwards.
    ShortcutInfo info;
    info.target = W(tool).c_str();
    for (std::string name : {"new.lnk", "new"}) {
        EXPECT_EQ(0, WriteShortcut(W(dir + name).c_str(), &info));
        EXPECT_FALSE(Exists(dir + "new.lnk"));
        EXPECT_FALSE(Exists(dir + "new"));
    }

    // Properties the record does not carry: the writer must leave the description, hotkey and show
    // command as they are.
    LinkProps p;
    p.target = dir + "missing.exe";
    p.description = "kept";
    p.hotkey = MAKEWORD('K', HOTKEYF_CONTROL | HOTKEYF_ALT);
    p.showCmd = SW_SHOWMINNOACTIVE;
    Link("kept.lnk", p);
    LinkProps made;   // as the link object gives it back (Wine keeps no show command)
    ASSERT_TRUE(ReadLink(dir + "kept.lnk", &made));
    info.arguments = L"-a";
    info.iconPath = L"C:\\x.ico";
    info.iconIndex = 2;
    info.workingDirectory = L"C:\\Work";
    ASSERT_EQ(1, WriteShortcut(W(dir + "kept").c_str(), &info));   // kept.lnk by the path rule
    LinkProps read;
    ASSERT_TRUE(ReadLink(dir + "kept.lnk", &read));
    // Built from the link as read back, so only the five fields the writer sets may differ.
    LinkProps expected = made;
    expected.target = tool;
    expected.arguments = "-a";
    expected.iconPath = "C:\\x.ico";
    expected.iconIndex = 2;
    expected.workingDirectory = "C:\\Work";
    EXPECT_EQ(expected, read);
}

/* ---- wrapping and unwrapping ---- */

struct WrapCase {
    const char *name;
    LinkProps plain;
    const char *wrappedArgs;    // what wrapping writes
    const char *unwrappedArgs;  // what unwrapping restores
    const char *unwrappedIcon;  // the icon location after unwrapping
    // The icon index expected with unwrappedIcon.
    int unwrappedIconIndex;
};

// gtest prints a failing parameter by its name instead of dumping the struct.
void PrintTo(const WrapCase &c, std::ostream *os) { *os << c.name; }

class Wrapping : public Shortcuts, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(Wrapping, WrapsAndRestores)
{
    const WrapCase &c = GetParam();
    // Non-default working directory, description, hotkey and show command, so the test proves that
    // wrapping and unwrapping carry them over untouched.
    LinkProps plain = c.plain;
    plain.workingDirectory = "C:\\Work Dir";
    plain.description = "a description";
    plain.hotkey = MAKEWORD('T', HOTKEYF_CONTROL | HOTKEYF_ALT);
    plain.showCmd = SW_SHOWMAXIMIZED;
    std::string path = Link("w.lnk", plain);
    // plain now holds what the link object stores, so the comparisons below do not depend on how
    // it stores values.
    ASSERT_TRUE(ReadLink(path, &plain));   // as the link object gives it back

    ShortcutInfo info;
    ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &info));
    // Wrapping updates the file; by the expectation below the record's wrapped flag stays false
    // until the link is read again.
    WrapShortcut(&info);
    EXPECT_FALSE(info.wrapped) << "the record's state is left to the next reading";

    LinkProps wrapped;
    ASSERT_TRUE(ReadLink(path, &wrapped));
    LinkProps expected = plain;
    expected.target = ZarnPath();
    expected.arguments = c.wrappedArgs;
    // With no icon location of its own, the wrapped link gets the original target as icon at index
    // 0, so its icon still comes from the program.
    if (plain.iconPath.empty()) {
        expected.iconPath = plain.target;
        expected.iconIndex = 0;
    }
    EXPECT_EQ(expected, wrapped);

    ShortcutInfo again;
    ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &again));
    EXPECT_TRUE(again.wrapped);
    UnwrapShortcut(&again);
    LinkProps restored;
    ASSERT_TRUE(ReadLink(path, &restored));
    // Everything but the arguments and the icon comes back as plain; the rows give the icon: an
    // icon location equal to the target in any case with index 0 is removed, any other is kept.
    expected = plain;
    expected.arguments = c.unwrappedArgs;
    expected.iconPath = c.unwrappedIcon;
    expected.iconIndex = c.unwrappedIconIndex;
    EXPECT_EQ(expected, restored);
}

// Builds a table row's plain link; no icon location and index 0 unless given.
static LinkProps Plain(const char *target, const char *args, const char *icon = "", int index = 0)
{
    LinkProps p;
    p.target = target;
    p.arguments = args;
    p.iconPath = icon;
    p.iconIndex = index;
    return p;
}

INSTANTIATE_TEST_SUITE_P(Table, Wrapping, ::testing::Values(
    WrapCase{"NoArguments", Plain("C:\\Apps\\tool.exe", ""),
             "/J \"C:\\Apps\\tool.exe\"", "", "", 0},
    WrapCase{"BlankInTarget", Plain("C:\\Program Files\\Tool\\tool.exe", "-min"),
             "/J \"\\\"C:\\Program Files\\Tool\\tool.exe\\\" -min\"", "-min", "", 0},
    WrapCase{"QuotedArgument", Plain("C:\\Apps\\tool.exe", "-open \"my file.txt\""),
             "/J \"C:\\Apps\\tool.exe -open \\\"my file.txt\\\"\"", "-open \"my file.txt\"", "", 0},
    WrapCase{"BlanksOnly", Plain("C:\\Apps\\tool.exe", "   "),
             "/J \"C:\\Apps\\tool.exe    \"", "", "", 0},
    WrapCase{"SurroundingWhiteSpace", Plain("C:\\Apps\\tool.exe", " \t-x  "),
             "/J \"C:\\Apps\\tool.exe  \t-x  \"", "-x", "", 0},
    WrapCase{"OwnIconKept", Plain("C:\\Apps\\tool.exe", "", "C:\\Icons\\a.ico", 3),
             "/J \"C:\\Apps\\tool.exe\"", "", "C:\\Icons\\a.ico", 3},
    WrapCase{"IconOfTargetClearedInAnyCase", Plain("C:\\Apps\\tool.exe", "", "c:\\apps\\TOOL.EXE", 0),
             "/J \"C:\\Apps\\tool.exe\"", "", "", 0},
    WrapCase{"IconOfTargetWithIndexKept", Plain("C:\\Apps\\tool.exe", "", "C:\\Apps\\tool.exe", 1),
             "/J \"C:\\Apps\\tool.exe\"", "", "C:\\Apps\\tool.exe", 1},
    // A backslash at the end or before a quote is doubled, so that Zarn's
    // argument 2 is the command itself.
    WrapCase{"ArgumentEndsWithBackslash", Plain("C:\\Apps\\tool.exe", "C:\\Data\\"),
             "/J \"C:\\Apps\\tool.exe C:\\Data\\\\\"", "C:\\Data\\", "", 0},
    WrapCase{"BackslashBeforeQuote", Plain("C:\\Apps\\tool.exe", "-d \"C:\\Data\\\" -x"),
             "/J \"C:\\Apps\\tool.exe -d \\\"C:\\Data\\\\\\\" -x\"", "-d \"C:\\Data\\\" -x", "", 0},
    WrapCase{"TwoBackslashesBeforeQuote", Plain("C:\\Apps\\tool.exe", "-d \"C:\\Data\\\\\" -x"),
             "/J \"C:\\Apps\\tool.exe -d \\\"C:\\Data\\\\\\\\\\\" -x\"", "-d \"C:\\Data\\\\\" -x", "", 0},
    WrapCase{"TargetWithBlankAndTrailBytes", Plain("C:\\" SO " " HYO "\\tool.exe", HYO "\"" SO "\""),
             "/J \"\\\"C:\\" SO " " HYO "\\tool.exe\\\" " HYO "\\\"" SO "\\\"\"", HYO "\"" SO "\"", "", 0},
    WrapCase{"ArgumentEndsWithTrailByte", Plain("C:\\Apps\\tool.exe", "-" SO),
             "/J \"C:\\Apps\\tool.exe -" SO "\"", "-" SO, "", 0}),
    [](const ::testing::TestParamInfo<WrapCase> &i) { return std::string(i.param.name); });

// Wrapping also puts zarn.exe into the record's target, and the file read again holds the same
// target and reads as wrapped.
TEST_F(Shortcuts, WrappedTargetIsZarnBesideThisProgram)
{
    std::string path = Link("w.lnk", tool);
    ShortcutInfo info;
    ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &info));
    WrapShortcut(&info);
    EXPECT_STREQ(W(ZarnPath()).c_str(), info.target);
    ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &info));
    EXPECT_TRUE(info.wrapped);
    EXPECT_STREQ(W(ZarnPath()).c_str(), info.target);
}

/* Refused forms leave the file as it was, byte for byte. */
TEST_F(Shortcuts, RefusedFormsWriteNothing)
{
    // Rows: a wrap of a link already pointing to zarn.exe in any case; an unwrap of a link not
    // pointing to it even with wrapped-looking arguments; and wrapped texts unwrapping cannot
    // read: no blank after /J, no closing quote (an escaped quote at the end closes nothing), a
    // quoted target without its closing \", nothing after /J, or an empty command or target.
    struct Case {
        const char *what;
        std::string target, args;
        bool wrap;   // else unwrap
    } cases[] = {
        {"wrap of a wrapped one", "C:\\Tools\\ZARN.exe", "/J \"x.exe\"", true},
        {"wrap of zarn.exe in any case", "C:\\Z\\Zarn.Exe", "", true},
        {"unwrap of a plain one", "C:\\Apps\\tool.exe", "/J \"x.exe\"", false},
        {"no /j and blank", "C:\\Tools\\zarn.exe", "/Jx.exe", false},
        {"no closing quote", "C:\\Tools\\zarn.exe", "/J \"x.exe", false},
        {"argument ending in an escaped quote", "C:\\Tools\\zarn.exe", "/J \"x.exe a\\\"", false},
        {"quoted target without its end", "C:\\Tools\\zarn.exe", "/J \"\\\"C:\\a b\\x.exe -x\"", false},
        {"nothing after /J", "C:\\Tools\\zarn.exe", "/J    ", false},
        {"empty quoted command", "C:\\Tools\\zarn.exe", "/J \"\"", false},
        {"empty quoted target", "C:\\Tools\\zarn.exe", "/J \"\\\"\\\" -x\"", false},
    };
    int i = 0;
    for (const Case &c : cases) {
        std::string path = Link("r" + std::to_string(i++) + ".lnk", c.target, c.args);
        // Taken before ReadShortcut, so reading must not change the file either.
        std::string before = FileBytes(path);
        ShortcutInfo info;
        ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &info)) << c.what;
        if (c.wrap)
            WrapShortcut(&info);
        else
            UnwrapShortcut(&info);
        EXPECT_EQ(before, FileBytes(path)) << c.what;
    }
}

/* Other ways of writing "/J" and what follows it. */
TEST_F(Shortcuts, UnwrapReadsHandWrittenForms)
{
    // Unwrapping also accepts /J after other arguments, followed by blanks or tabs, and a
    // lower-case j; text after the closing quote is ignored, and a command without quotes is taken
    // whole as the target with no arguments.
    struct Case {
        const char *args;
        const char *target, *arguments;
    } cases[] = {
        {"/J C:\\Apps\\tool.exe -x", "C:\\Apps\\tool.exe -x", ""},        // no quote: the whole text
        {"/j \"C:\\Apps\\tool.exe\"", "C:\\Apps\\tool.exe", ""},          // lower-case j
        {"-q /J  \t\"C:\\Apps\\tool.exe a\" ignored", "C:\\Apps\\tool.exe", "a"},
        {"/J \"C:\\Apps\\tool.exe a \\\"b\\\" \"", "C:\\Apps\\tool.exe", "a \"b\""},
    };
    int i = 0;
    for (const Case &c : cases) {
        // The target in mixed case still counts as zarn.exe.
        std::string path = Link("h" + std::to_string(i++) + ".lnk", "C:\\Tools\\Zarn.exe", c.args);
        ShortcutInfo info;
        ASSERT_EQ(1, ReadShortcut(W(path).c_str(), &info));
        UnwrapShortcut(&info);
        LinkProps read;
        ASSERT_TRUE(ReadLink(path, &read));
        EXPECT_EQ(c.target, read.target) << c.args;
        EXPECT_EQ(c.arguments, read.arguments) << c.args;
    }
}

/* A shortcut is written only when unwrapping can give back exactly what it
   held: never from a value that filled its buffer of 1024 UTF-16 units (it
   may have been cut), and never with wrapped arguments that would fill it.
   The limit counts units, not bytes of the code page: text outside the
   code page and double-byte text take no more room than their units. */
TEST_F(Shortcuts, NothingIsWrittenThatCouldNotComeBackWhole)
{
    const std::wstring wtool = W(tool);
    // Used to make arguments whose wrapped text is n units long, as the WrappedLength check after
    // each successful wrap confirms.
    auto argumentsFor = [&](size_t n, const std::wstring &tail = L"") { return ArgumentsFor(wtool, n, tail); };
    // A target without a blank is written unquoted, so each case's wrapped length is as named.
    ASSERT_EQ(std::string::npos, tool.find(' ')) << "the target is not quoted";
    // Five UTF-16 units, though more bytes in the code page.
    const std::wstring dbcs = W(SO HYO A_KANA "\"" SO "\"");
    const std::wstring emoji = L"\U0001F600";
    const std::wstring wide = L"\u00e9\u2603\uD55C" + emoji + L"\"" + emoji + L"\"";
    const std::wstring zarn = L"C:\\Tools\\zarn.exe";
    // 1503 units, read back cut to 1023, which marks the record cut.
    const std::wstring longPath = L"C:\\" + std::wstring(1500, L'x');
    struct Case {
        const char *what;
        bool wrap;   // else unwrap
        std::wstring target, arguments, iconPath, workingDirectory;
        // By the rows, a wrapped text of 1022 units is written and one of 1023 or more is refused,
        // since it would fill the buffer on the next read. Escaping counts: 990 letters and 20
        // quotes make 1010 units, but each quote gains a backslash, giving 1030 before the rest.
        int result;
    } cases[] = {
        {"5000 units of arguments", true, wtool, std::wstring(5000, L'a'), L"", L"", 0},
        {"arguments that fill the buffer", true, wtool, std::wstring(1023, L'a'), L"", L"", 0},
        {"a working directory that was cut", true, wtool, L"-x", L"", longPath, 0},
        {"an icon location that was cut", true, wtool, L"-x", longPath, L"", 0},
        {"wrapped text of 1024 units", true, wtool, argumentsFor(1024), L"", L"", 0},
        {"wrapped text of 1023 units", true, wtool, argumentsFor(1023), L"", L"", 0},
        {"1023 units ending in a surrogate pair", true, wtool, argumentsFor(1023, wide), L"", L"", 0},
        {"escaped quotes pass the limit", true, wtool, std::wstring(990, L'a') + std::wstring(20, L'"'), L"", L"", 0},
        {"wrapped text of 1022 units", true, wtool, argumentsFor(1022), L"", L"", 1},
        {"1022 units with double-byte text", true, wtool, argumentsFor(1022, dbcs), L"", L"", 1},
        {"1022 units with text outside the code page", true, wtool, argumentsFor(1022, wide), L"", L"", 1},
        {"600 double-byte characters (1200 bytes)", true, wtool, std::wstring(600, L'\u8868'), L"", L"", 1},
        {"wrapped text that was cut", false, zarn, L"/J \"" + wtool + L" " + std::wstring(1500, L'a') + L"\"", L"", L"", 0},
        {"unwrap with a working directory cut", false, zarn, L"/J \"" + wtool + L"\"", L"", longPath, 0},
        {"unwrap with an icon location cut", false, zarn, L"/J \"" + wtool + L"\"", longPath, L"", 0},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkPropsW p;
        p.target = c.target;
        p.arguments = c.arguments;
        p.iconPath = c.iconPath;
        p.workingDirectory = c.workingDirectory;
        std::wstring path = W(dir) + L"n" + std::to_wstring(i++) + L".lnk";
        ASSERT_TRUE(MakeLink(path, p));
        // p now holds what the link object stores, the form the last check compares against.
        ASSERT_TRUE(ReadLink(path, &p));
        // i was already incremented for the wide path, so i - 1 names the same file in narrow
        // form.
        std::string before = FileBytes(dir + "n" + std::to_string(i - 1) + ".lnk");

        ShortcutInfo info;
        ASSERT_EQ(1, ReadShortcut(path.c_str(), &info));
        // 1 means written, 0 refused.
        EXPECT_EQ(c.result, c.wrap ? WrapShortcut(&info) : UnwrapShortcut(&info));
        if (!c.result) {
            EXPECT_EQ(before, FileBytes(dir + "n" + std::to_string(i - 1) + ".lnk")) << "the file is left as it was";
            continue;
        }
        if (c.wrap) {
            LinkPropsW written;
            ASSERT_TRUE(ReadLink(path, &written));
            EXPECT_EQ(WrappedLength(wtool, c.arguments), written.arguments.size()) << "the case is not at the length it names";
        }
        ShortcutInfo wrapped;
        ASSERT_EQ(1, ReadShortcut(path.c_str(), &wrapped));
        EXPECT_TRUE(wrapped.wrapped);
        // A written wrap must read back uncut, or the next unwrap would refuse it.
        EXPECT_FALSE(wrapped.cut);
        EXPECT_EQ(1, UnwrapShortcut(&wrapped));
        LinkPropsW back;
        ASSERT_TRUE(ReadLink(path, &back));
        // Every field, the item path included, must equal the link as it was before wrapping.
        EXPECT_EQ(p, back) << "unwrapping gives back the very shortcut";
    }
}

// Names, paths and arguments outside the code page: `Café ☃.lnk` in a
// folder of that name, to a program in a folder named with an emoji, and
// a shortcut to notepad with a document path of CJK, accents, a dash and a
// snowman. Each is read, wrapped and unwrapped with every character kept,
// and every other property of the link stays as it was.
TEST_F(Shortcuts, TextOutsideTheCodePageIsKeptWhole)
{
    const std::wstring folder = W(dir) + L"Caf\u00e9 \u2603";
    const std::wstring programDir = W(dir) + L"\U0001F600 \uD55C\uAD6D\uC5B4 \u00c5";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
    ASSERT_TRUE(CreateDirectoryW(programDir.c_str(), NULL));
    const std::wstring program = programDir + L"\\t\u00f6\u00f6l\u2603.exe";
    ASSERT_TRUE(CopyFileW(W(tool).c_str(), program.c_str(), FALSE));
    WCHAR system[MAX_PATH];
    ASSERT_TRUE(GetSystemDirectoryW(system, MAX_PATH));
    const std::wstring notepad = std::wstring(system) + L"\\notepad.exe";
    const std::wstring document = L"C:\\\u30C7\u30FC\u30BF\\Caf\u00e9 \u2013 \u2603.txt";

    struct Case {
        const char *what;
        std::wstring link, target, arguments, wrapped, name;
    } cases[] = {
        {"notepad with a document outside the code page", folder + L"\\Notepad.lnk", notepad, document,
         L"/J \"" + notepad + L" " + document + L"\"", L"Notepad"},
        {"a link named outside the code page", folder + L"\\Caf\u00e9 \u2603.lnk", W(tool), L"-x \"\u00e9\"",
         L"/J \"" + W(tool) + L" -x \\\"\u00e9\\\"\"", L"Caf\u00e9 \u2603"},
        {"a program in a folder outside the code page", folder + L"\\\U0001F600.lnk", program,
         L"\"\U0001F600\\\" \u20AC", L"/J \"\\\"" + program + L"\\\" \\\"\U0001F600\\\\\\\" \u20AC\"",
         L"\U0001F600"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkPropsW plain;
        plain.target = c.target;
        plain.arguments = c.arguments;
        plain.workingDirectory = folder;
        plain.description = L"\u2603 d\u00e9j\u00e0";
        plain.hotkey = MAKEWORD('T', HOTKEYF_CONTROL | HOTKEYF_ALT);
        ASSERT_TRUE(MakeLink(c.link, plain));
        ASSERT_TRUE(ReadLink(c.link, &plain));
        // The item list must already hold the target whole, or the restored link could not be
        // compared to it.
        ASSERT_EQ(c.target, plain.itemPath) << "the link's item list keeps the target whole";

        ShortcutInfo info;
        ASSERT_EQ(1, ReadShortcut(c.link.c_str(), &info));
        EXPECT_EQ(c.target, (LPCWSTR)info.target);
        EXPECT_EQ(c.arguments, (LPCWSTR)info.arguments);
        EXPECT_EQ(c.name, (LPCWSTR)info.displayName);
        EXPECT_EQ(folder, (LPCWSTR)info.workingDirectory);
        // The program is found by its full UTF-16 name; a code page path would name no file.
        EXPECT_NE(nullptr, info.icon) << "the icon of the program, found by its full name";
        EXPECT_FALSE(info.wrapped);
        EXPECT_EQ(1, WrapShortcut(&info));

        LinkPropsW wrapped, expected = plain;
        ASSERT_TRUE(ReadLink(c.link, &wrapped));
        // Both the stored target and the item list name zarn.exe after wrapping.
        expected.target = W(ZarnPath());
        expected.itemPath = W(ZarnPath());
        expected.arguments = c.wrapped;
        // None of these links has its own icon location, so wrapping fills in the target at index
        // 0.
        expected.iconPath = c.target;
        expected.iconIndex = 0;
        EXPECT_EQ(expected, wrapped);

        ShortcutInfo again;
        ASSERT_EQ(1, ReadShortcut(c.link.c_str(), &again));
        EXPECT_TRUE(again.wrapped);
        EXPECT_EQ(1, UnwrapShortcut(&again));
        LinkPropsW restored;
        ASSERT_TRUE(ReadLink(c.link, &restored));
        // The description outside the code page and the hotkey must survive both writes unchanged,
        // along with everything else.
        EXPECT_EQ(plain, restored);
    }
}
