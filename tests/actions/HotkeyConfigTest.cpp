// Hotkey configuration without a desktop: key specifications, the name
// tables, the INI file name taken from the command line, and reading a
// real INI file.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "Support.h"
#include "Hotkeys.h"

namespace {

// Zarn takes file names in wide text; these tests write them in ANSI.
std::wstring Wide(const std::string &text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, NULL, 0);
    // MultiByteToWideChar with a length of -1 counts the terminator, so n - 1 characters are kept;
    // a failed call (n == 0) gives an empty string instead of a negative size.
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    // Only a non-empty text needs the second call; for "" n is 1 and the string is already empty.
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    return out;
}

// One hotkey text with what HotkeyParseSpec must return and leave in its two outputs; refused
// texts expect 0 for both modifiers and key.
struct SpecCase {
    const char *label;
    const char *text;
    BOOL ok;
    UINT modifiers;
    UINT key;
};

class ParseSpec : public ::testing::TestWithParam<SpecCase> {};

TEST_P(ParseSpec, GivesModifiersAndKey)
{
    const SpecCase &c = GetParam();
    // The outputs start as non-zero markers so a refusal that left them untouched fails: "<F3>"
    // must come back as FALSE with modifiers 0 and key 0, not 0xDEAD and 0xBEEF.
    UINT mods = 0xDEAD, key = 0xBEEF;
    // A null text is printed as "(null)", because streaming a null char pointer is undefined.
    EXPECT_EQ(c.ok, HotkeyParseSpec(c.text, &mods, &key)) << "[" << (c.text ? c.text : "(null)") << "]";
    EXPECT_EQ(c.modifiers, mods);
    EXPECT_EQ(c.key, key);
}

// One-letter names for the modifier flags, so the case table stays readable.
const UINT A = MOD_ALT, C = MOD_CONTROL, S = MOD_SHIFT, W = MOD_WIN;

// The cases pin the grammar. A spec needs at least one modifier and one key. A later key replaces
// an earlier one ("<Alt>F3" gives '3'). Unknown bracket names are ignored. An unclosed '<' ends
// the scan. A blank right after '<' refuses the whole text, while a blank before '>' only makes
// that name unknown ("<Alt ><Ctrl>A" keeps Ctrl alone). Letters are folded to upper case. Bytes
// above 0x7F and control characters are skipped.
INSTANTIATE_TEST_SUITE_P(Grammar, ParseSpec, ::testing::Values(
    SpecCase{"LowerCase", "<alt><f3>", TRUE, A, VK_F3},
    SpecCase{"UpperCase", "<ALT><F3>", TRUE, A, VK_F3},
    SpecCase{"MixedCase", "<Alt><F3>", TRUE, A, VK_F3},
    SpecCase{"SpaceLower", "<Alt><spc>", TRUE, A, VK_SPACE},
    SpecCase{"SpaceUpper", "<Alt><SPC>", TRUE, A, VK_SPACE},
    SpecCase{"DefaultTrayIn", "<Alt><Ctrl><F3>", TRUE, A | C, VK_F3},
    SpecCase{"NoModifier", "<F3>", FALSE, 0, 0},
    SpecCase{"NoKey", "<Alt>", FALSE, 0, 0},
    SpecCase{"Empty", "", FALSE, 0, 0},
    SpecCase{"Null", nullptr, FALSE, 0, 0},
    SpecCase{"BlanksOnly", " \t ", FALSE, 0, 0},
    SpecCase{"LetterFolded", "<Alt>x", TRUE, A, 'X'},
    SpecCase{"LastKeyWins", "<Alt>F3", TRUE, A, '3'},
    SpecCase{"LastNamedKeyWins", "<Alt><F3><F4>", TRUE, A, VK_F4},
    SpecCase{"NamedThenLetter", "<Alt><F3>q", TRUE, A, 'Q'},
    SpecCase{"AllModifiers", "<Ctrl><Alt><Shift><Win>A", TRUE, A | C | S | W, 'A'},
    SpecCase{"ModifierTwice", "<Alt><alt>A", TRUE, A, 'A'},
    SpecCase{"BlankBetween", "<Alt> <F3>", TRUE, A, VK_F3},
    SpecCase{"TabBetween", "<Alt>\t<F3>", TRUE, A, VK_F3},
    SpecCase{"BlanksAround", " \t<Alt> <F3> \t", TRUE, A, VK_F3},
    SpecCase{"UnterminatedNoKey", "<Alt><F3", FALSE, 0, 0},
    SpecCase{"UnterminatedAfterKey", "<Alt>A<F3", TRUE, A, 'A'},
    SpecCase{"UnterminatedHidesLaterText", "<Alt>A<F3 B", TRUE, A, 'A'},
    SpecCase{"UnknownName", "<Alt><foo>A", TRUE, A, 'A'},
    SpecCase{"EmptyName", "<><Alt>A", TRUE, A, 'A'},
    SpecCase{"BlankInsideBrackets", "< Alt>A", FALSE, 0, 0},
    SpecCase{"BlankAfterNameInside", "<Alt ><Ctrl>A", TRUE, C, 'A'},
    SpecCase{"LongNameNamesNothing", "<Alt><pagedownpagedown>A", TRUE, A, 'A'},
    SpecCase{"PunctuationCode", "<Alt>.", TRUE, A, 0x2E},
    SpecCase{"LoneCloseBracket", "<Alt>>", TRUE, A, '>'},
    SpecCase{"NumpadName", "<Shift><num/>", TRUE, S, VK_DIVIDE},
    SpecCase{"HighBytesSkipped", "<Alt>\x82\xA0", FALSE, 0, 0},
    SpecCase{"ControlCharsSkipped", "<Alt>\x01Z\x7F", TRUE, A, 'Z'},
    SpecCase{"ModifierNamesAreNotKeys", "<Alt><Win>", FALSE, 0, 0}),
    [](const ::testing::TestParamInfo<SpecCase> &i) { return std::string(i.param.label); });

// Counts entries up to the end entry, which is found by its zero value and not by its name.
int TableSize(const HotkeyName *t)
{
    int n = 0;
    while (t[n].value)
        n++;
    return n;
}

TEST(NameTables, EveryNameIsFoundInTheOrderGivenAndTheEndEntryIsEmpty)
{
    // The tables must end exactly after 4 modifiers and 37 keys; every index below relies on these
    // counts.
    ASSERT_EQ(4, TableSize(ModifierNameTable));
    ASSERT_EQ(37, TableSize(KeyNameTable));
    EXPECT_STREQ("", ModifierNameTable[4].name);
    EXPECT_STREQ("", KeyNameTable[37].name);
    const char *mods[] = {"ctrl", "alt", "shift", "win"};
    const UINT modValues[] = {MOD_CONTROL, MOD_ALT, MOD_SHIFT, MOD_WIN};
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(mods[i], ModifierNameTable[i].name);
        EXPECT_EQ(modValues[i], ModifierNameTable[i].value);
    }
    // "SPC" is stored in upper case as written; lookups fold case, so "spc" still finds it.
    const char *keys[] = {"f12", "f11", "f10", "f9", "f8", "f7", "f6", "f5", "f4", "f3", "f2", "f1",
                          "tab", "ret", "esc", "ins", "del", "SPC", "pageup", "pagedown", "home",
                          "end", "num0", "num1", "num2", "num3", "num4", "num5", "num6", "num7",
                          "num8", "num9", "num*", "num+", "num.", "num-", "num/"};
    const UINT keyValues[] = {0x7B, 0x7A, 0x79, 0x78, 0x77, 0x76, 0x75, 0x74, 0x73, 0x72, 0x71,
                              0x70, 0x09, 0x0D, 0x1B, 0x2D, 0x2E, 0x20, 0x21, 0x22, 0x24, 0x23,
                              0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A,
                              0x6B, 0x6E, 0x6D, 0x6F};
    // Each key is checked twice: its stored name and value, and that looking up its own name
    // returns that value.
    for (int i = 0; i < 37; i++) {
        EXPECT_STREQ(keys[i], KeyNameTable[i].name);
        EXPECT_EQ(keyValues[i], KeyNameTable[i].value) << keys[i];
        EXPECT_EQ(keyValues[i], HotkeyLookupName(keys[i], KeyNameTable)) << keys[i];
    }
}

TEST(NameTables, LookupFoldsAsciiCaseOnlyAndComparesWholeNames)
{
    // Lookup ignores ASCII case and must match the whole name, so neither a prefix nor a longer
    // word that starts with a name is accepted.
    EXPECT_EQ((UINT)MOD_CONTROL, HotkeyLookupName("CTRL", ModifierNameTable));
    EXPECT_EQ((UINT)VK_SPACE, HotkeyLookupName("spc", KeyNameTable));
    EXPECT_EQ((UINT)VK_NEXT, HotkeyLookupName("PageDown", KeyNameTable));
    EXPECT_EQ(0u, HotkeyLookupName("f", KeyNameTable));        // prefix of f12
    EXPECT_EQ(0u, HotkeyLookupName("f120", KeyNameTable));     // f12 is a prefix
    EXPECT_EQ(0u, HotkeyLookupName("alt ", ModifierNameTable));
    EXPECT_EQ(0u, HotkeyLookupName("", KeyNameTable));         // the end entry is never compared
    EXPECT_EQ(0u, HotkeyLookupName("alt", KeyNameTable));      // each table on its own
    EXPECT_EQ(0u, HotkeyLookupName("f3", ModifierNameTable));
    // Full-width letters are no ASCII letters: no folding, no match.
    EXPECT_EQ(0u, HotkeyLookupName("\x82\x60\x82\x8c\x82\x94", ModifierNameTable));
}

// result is 1 when a name was formed, 0 when the program name has no dot, and -1 when a name would
// not fit in MAX_PATH.
struct IniNameCase {
    const char *label;
    std::string commandLine;
    int result;
    std::string iniName;
};

class IniName : public ::testing::TestWithParam<IniNameCase> {};

TEST_P(IniName, IsArgvZeroCutAtTheLastDot)
{
    const IniNameCase &c = GetParam();
    WCHAR ini[MAX_PATH];
    // Filling every byte with 'x' leaves no zero anywhere, so a name written without its
    // terminator would not compare equal.
    memset(ini, 'x', sizeof ini);
    EXPECT_EQ(c.result, HotkeyFormIniName(Wide(c.commandLine).c_str(), ini));
    // Only a success promises anything about the buffer's text.
    if (c.result == 1) {
        EXPECT_EQ(Wide(c.iniName), std::wstring(ini));
    }
}

const std::string Long(size_t n) { return std::string(n, 'a'); }

// The program name is the first word of the command line, up to the closing quote or else the
// first blank or tab. It is cut at its last dot, even one in a folder, so "C:\My.Tools\zarn" gives
// "C:\My.ini". 251 a's plus ".ini" is 255 characters and fits. 256 a's plus ".ini" is 260 and gets
// -1. A 400-character name with no dot gets -1, not 0.
INSTANTIATE_TEST_SUITE_P(Rule, IniName, ::testing::Values(
    IniNameCase{"FullPath", "C:\\Tools\\zarn.exe", 1, "C:\\Tools\\zarn.ini"},
    IniNameCase{"Quoted", "\"C:\\My Tools\\zarn.exe\" /J \"x.exe\"", 1, "C:\\My Tools\\zarn.ini"},
    IniNameCase{"QuoteEndsTheName", "\"C:\\a\\zarn.exe\"rest.txt", 1, "C:\\a\\zarn.ini"},
    IniNameCase{"UnclosedQuote", "\"C:\\a b\\zarn.exe", 1, "C:\\a b\\zarn.ini"},
    IniNameCase{"BlankEndsTheName", "C:\\a\\zarn.exe /J b.exe", 1, "C:\\a\\zarn.ini"},
    IniNameCase{"TabEndsTheName", "zarn.exe\t/O c.txt", 1, "zarn.ini"},
    IniNameCase{"BareName", "zarn.exe", 1, "zarn.ini"},
    IniNameCase{"DotInFolderName", "C:\\My.Tools\\zarn", 1, "C:\\My.ini"},
    IniNameCase{"LastDotCounts", "C:\\a.b\\zarn.tray.exe", 1, "C:\\a.b\\zarn.tray.ini"},
    IniNameCase{"NoDotAtAll", "C:\\Tools\\zarn /J x.exe", 0, ""},
    IniNameCase{"DotOnlyInArguments", "zarn /J x.exe", 0, ""},
    IniNameCase{"EmptyQuotedName", "\"\" zarn.exe", 0, ""},
    IniNameCase{"LongFits", Long(251) + ".exe", 1, Long(251) + ".ini"},
    IniNameCase{"IniNameWouldNotFit", Long(256) + ".e", -1, ""},
    IniNameCase{"ProgramNameWouldNotFit", "\"" + Long(300) + ".exe\"", -1, ""},
    IniNameCase{"LongNameWithoutDot", Long(400), -1, ""}),
    [](const ::testing::TestParamInfo<IniNameCase> &i) { return std::string(i.param.label); });

TEST(IniNameLimits, LongestNameIsKeptWholeAndTooLongIsNeverCut)
{
    WCHAR ini[MAX_PATH];
    // 255 characters before the dot: with ".ini" and the terminator exactly MAX_PATH.
    ASSERT_EQ(1, HotkeyFormIniName(Wide(Long(255) + ".exe").c_str(), ini));
    // 255 characters, then ".ini", then the terminator fill MAX_PATH (260) exactly.
    EXPECT_EQ(Wide(Long(255) + ".ini"), std::wstring(ini));
    EXPECT_EQ(-1, HotkeyFormIniName(Wide(Long(256) + ".exe").c_str(), ini));
    // On -1 the buffer holds an empty string, never a shortened name.
    EXPECT_STREQ(L"", ini);
}

TEST(IniNameLimits, EmptyCommandLineUsesTheModuleFileName)
{
    WCHAR module[MAX_PATH], ini[MAX_PATH];
    // The expected name is built the same way the function must build it: the module path cut at
    // its last dot, with ".ini" appended.
    DWORD n = GetModuleFileNameW(NULL, module, MAX_PATH);
    ASSERT_GT(n, 4u);
    std::wstring expect = std::wstring(module, n);
    expect = expect.substr(0, expect.rfind(L'.')) + L".ini";
    // Both an empty and a null command line must fall back to the module file name.
    ASSERT_EQ(1, HotkeyFormIniName(L"", ini));
    EXPECT_EQ(expect, std::wstring(ini));
    ASSERT_EQ(1, HotkeyFormIniName(nullptr, ini));
    EXPECT_EQ(expect, std::wstring(ini));
}

// An id of -1 marks a refused binding; its modifiers and key are not compared then.
void ExpectBinding(const HotkeyBinding &b, int id, UINT mods, UINT key, const char *what)
{
    EXPECT_EQ(id, b.id) << what;
    if (id != -1) {
        EXPECT_EQ(mods, b.modifiers) << what;
        EXPECT_EQ(key, b.key) << what;
    }
}

// Each test gets its own temporary folder, removed with everything in it after the test.
class IniFile : public ::testing::Test {
protected:
    std::string dir = MakeTempDir("hotkeyini");
    std::string path = dir + "zarn.ini";
    void TearDown() override { RemoveTree(dir); }
};

TEST_F(IniFile, MissingKeysDefaultEmptyAndGarbageAreRefused)
{
    // TopMost missing (default), Minimize empty, WinSelect garbage.
    ASSERT_TRUE(WriteTextFile(path, "; comment\r\n[Other]\r\nTopMost=<Win>T\r\n"
                                    "[KeyBind]\r\nMinimize=\r\nTrayIn = <Shift><Win>Z\r\n"
                                    "WinSelect=F9 please\r\n"));
    // Slots are in registration order: Minimize, TrayIn, WinSelect, TopMost. TopMost under [Other]
    // is not read, so it keeps its default. Blanks around '=' are allowed. "F9 please" has no
    // modifier and is refused.
    HotkeyBinding b[4];
    HotkeyReadBindings(Wide(path).c_str(), b);
    ExpectBinding(b[0], -1, 0, 0, "Minimize (empty)");
    ExpectBinding(b[1], HOTKEY_TRAYIN, MOD_SHIFT | MOD_WIN, 'Z', "TrayIn");
    ExpectBinding(b[2], -1, 0, 0, "WinSelect (garbage)");
    ExpectBinding(b[3], HOTKEY_TOPMOST, MOD_ALT, VK_F2, "TopMost (default)");
}

TEST_F(IniFile, MissingFileAndNoFileGiveTheDefaultsInRegistrationOrder)
{
    // A missing file and a null path must both give every default, each with its id.
    HotkeyBinding fromMissing[4], fromNone[4];
    HotkeyReadBindings(Wide(dir + "absent.ini").c_str(), fromMissing);
    HotkeyReadBindings(nullptr, fromNone);
    for (const HotkeyBinding *b : {fromMissing, fromNone}) {
        ExpectBinding(b[0], HOTKEY_MINIMIZE, MOD_ALT, VK_F3, "Minimize");
        ExpectBinding(b[1], HOTKEY_TRAYIN, MOD_ALT | MOD_CONTROL, VK_F3, "TrayIn");
        ExpectBinding(b[2], HOTKEY_WINSELECT, MOD_ALT, VK_F9, "WinSelect");
        ExpectBinding(b[3], HOTKEY_TOPMOST, MOD_ALT, VK_F2, "TopMost");
    }
}

TEST_F(IniFile, CollidingValuesAreBothAcceptedHere)
{
    // Who gets the combination is decided by registration, not by reading.
    ASSERT_TRUE(WriteTextFile(path, "[KeyBind]\r\nMinimize=<Alt><F3>\r\nTrayIn=<alt><f3>\r\n"));
    HotkeyBinding b[4];
    HotkeyReadBindings(Wide(path).c_str(), b);
    ExpectBinding(b[0], HOTKEY_MINIMIZE, MOD_ALT, VK_F3, "Minimize");
    ExpectBinding(b[1], HOTKEY_TRAYIN, MOD_ALT, VK_F3, "TrayIn");
}

TEST_F(IniFile, OnlyTheFirst254CharactersOfAValueAreSeen)
{
    // The key sits at character 255: beyond what is read, so no key at all.
    std::string value = "<Alt>" + std::string(249, ' ') + "K";
    ASSERT_EQ(255u, value.size());
    // WinSelect's value is 5 + 248 + 1 = 254 characters, so its 'K' is the last character read and
    // counts.
    ASSERT_TRUE(WriteTextFile(path, "[KeyBind]\r\nTopMost=" + value + "\r\nWinSelect=<Alt>" +
                                        std::string(248, ' ') + "K\r\n"));
    HotkeyBinding b[4];
    HotkeyReadBindings(Wide(path).c_str(), b);
    ExpectBinding(b[3], -1, 0, 0, "TopMost, key past the limit");
    ExpectBinding(b[2], HOTKEY_WINSELECT, MOD_ALT, 'K', "WinSelect, key at the limit");
}

// The file as Notepad saves it: in the ANSI code page or as UTF-16 with a
// byte-order mark, in a folder whose name lies outside the code page.
class IniEncoding : public ::testing::TestWithParam<bool> {
protected:
    std::wstring base, dir, path;
    void SetUp() override
    {
        base = Wide(MakeTempDir("iniwide"));
        // The folder name holds characters the ANSI code page cannot carry, so the file can only
        // be reached through its wide path.
        dir = base + L"Caf\u00E9 \u2603\\";
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), NULL));
        path = dir + L"zarn.ini";
    }
    // The file must go before its folder, and the folder before the base, since RemoveDirectoryW
    // removes only empty folders.
    void TearDown() override
    {
        DeleteFileW(path.c_str());
        RemoveDirectoryW(dir.c_str());
        RemoveDirectoryW(base.c_str());
    }
    // Writes text (wide) in the encoding of the case.
    void Write(const std::wstring &text)
    {
        std::string bytes;
        // true writes UTF-16 little-endian after an FF FE byte-order mark; false converts to the
        // ANSI code page and drops the terminator that the -1 length counted.
        if (GetParam()) {
            bytes = "\xFF\xFE";
            bytes.append((const char *)text.c_str(), text.size() * sizeof(wchar_t));
        } else {
            char ansi[4096];
            int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi, sizeof ansi, NULL, NULL);
            ASSERT_GT(n, 0);
            bytes.assign(ansi, n - 1);
        }
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        ASSERT_NE(INVALID_HANDLE_VALUE, f);
        DWORD written = 0;
        WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, NULL);
        CloseHandle(f);
    }
};

TEST_P(IniEncoding, BindingsAndWideValuesAreRead)
{
    // Text the ANSI file can hold: Japanese; the UTF-16 file also holds the rest.
    std::wstring title = GetParam() ? L"Caf\u00E9 \u2615 \u30E1\u30E2" : L"\u30E1\u30E2 \u5E33";
    Write(L"; \u30DB\u30C3\u30C8\u30AD\u30FC\r\n[KeyBind]\r\nTrayIn=<Shift><Win>Z\r\nMinimize=\r\n"
          L"[Rule " + title + L"]\r\nTitle=" + title + L"\r\n");
    HotkeyBinding b[4];
    HotkeyReadBindings(path.c_str(), b);
    ExpectBinding(b[0], -1, 0, 0, "Minimize (empty)");
    ExpectBinding(b[1], HOTKEY_TRAYIN, MOD_SHIFT | MOD_WIN, 'Z', "TrayIn");
    ExpectBinding(b[2], HOTKEY_WINSELECT, MOD_ALT, VK_F9, "WinSelect (default)");

    WCHAR value[64];
    // The section name also holds the title, so wide text must survive in section names as well as
    // in values.
    ReadIniText(path.c_str(), (L"Rule " + title).c_str(), L"Title", L"-", value, 64);
    EXPECT_EQ(title, std::wstring(value));
    ReadIniText(path.c_str(), L"KeyBind", L"Absent", L"fallback", value, 64);
    EXPECT_STREQ(L"fallback", value);
}

INSTANTIATE_TEST_SUITE_P(Encodings, IniEncoding, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &i) { return std::string(i.param ? "Utf16WithBom" : "AnsiCodePage"); });

TEST(IniText, LongValueIsCutAtAWholeCharacter)
{
    std::wstring dir = Wide(MakeTempDir("initext"));
    std::wstring path = dir + L"cut.ini";
    std::wstring emoji;
    // Each emoji is a surrogate pair, two UTF-16 units, so the value is 80 units long.
    for (int i = 0; i < 40; i++)
        emoji += L"\U0001F600";
    // U+FEFF as the first wide character is the byte-order mark that marks the file as UTF-16.
    std::wstring text = L"\xFEFF[R]\r\nT=" + emoji + L"\r\n";
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    DWORD written = 0;
    WriteFile(f, text.c_str(), (DWORD)(text.size() * sizeof(wchar_t)), &written, NULL);
    CloseHandle(f);
    WCHAR value[8];   // 7 units: three emoji, never half of the fourth
    ReadIniText(path.c_str(), L"R", L"T", L"", value, 8);
    DeleteFileW(path.c_str());
    RemoveDirectoryW(dir.c_str());
    // 8 units leave room for 7 characters plus the terminator. Three emoji take 6 units, and the
    // 7th unit would be half of the fourth emoji, so the value must end after 6.
    EXPECT_EQ(emoji.substr(0, 6), std::wstring(value));
}

TEST(IniNameLimits, ProgramInAFolderOutsideTheCodePage)
{
    WCHAR ini[MAX_PATH];
    ASSERT_EQ(1, HotkeyFormIniName(L"\"C:\\Caf\u00E9 \u2603\\zarn.exe\" /J x", ini));
    EXPECT_STREQ(L"C:\\Caf\u00E9 \u2603\\zarn.ini", ini);
}

// The real path: the INI named after this test program, beside it.
TEST(LoadBindings, ReadsTheIniNamedAfterTheProgram)
{
    WCHAR ini[MAX_PATH];
    // The name comes from this test program's own command line, so it is the same file
    // HotkeyLoadBindings looks for beside the program.
    ASSERT_EQ(1, HotkeyFormIniName(GetCommandLineW(), ini));
    HANDLE f = CreateFileW(ini, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, f);
    const char text[] = "[KeyBind]\r\nWinSelect=<Ctrl><Shift><num5>\r\n";
    DWORD written = 0;
    WriteFile(f, text, sizeof text - 1, &written, NULL);
    CloseHandle(f);
    HotkeyBinding b[4];
    BOOL loaded = HotkeyLoadBindings(b);
    // The file is deleted before the asserts, so a failing check cannot leave it behind for later
    // tests.
    DeleteFileW(ini);
    ASSERT_TRUE(loaded);
    // Minimize is absent from the file and keeps its default, while WinSelect takes the value
    // written.
    ExpectBinding(b[0], HOTKEY_MINIMIZE, MOD_ALT, VK_F3, "Minimize");
    ExpectBinding(b[2], HOTKEY_WINSELECT, MOD_CONTROL | MOD_SHIFT, VK_NUMPAD5, "WinSelect");
}

}  // namespace
