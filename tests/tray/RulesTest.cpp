// Rules in zarn.ini without a desktop: the patterns against program paths,
// classes and titles (double-byte text, '?' a whole character, a trail
// byte 0x5C that is no backslash), and rule files written in the ANSI code
// page and in UTF-16, where unreadable rules stand beside good ones.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "Support.h"
#include "Rules.h"

namespace {

// One row of the table: the label names the generated test, and match is what MatchPattern must
// return, 1 for a match and 0 for none.
struct PatternCase {
    const char *label;
    const wchar_t *pattern;
    const wchar_t *text;
    int match;
};

class Pattern : public ::testing::TestWithParam<PatternCase> {};

// The pattern must cover the whole text, so "Prefix" expects 0. A "?" takes exactly one character
// and never an empty one, while "*" may take none, as "StarEmpty" and "StarAlone" show.
TEST_P(Pattern, MatchesWholeText)
{
    const PatternCase &c = GetParam();
    EXPECT_EQ(c.match, MatchPattern(c.pattern, c.text));
}

// "StarsBacktrack" needs the stars to give back text: "a*b*c" matches "axbxbyc" only once the
// final c lines up with the end. The surrogate rows count a character written as two UTF-16 units
// as one "?".
INSTANTIATE_TEST_SUITE_P(Table, Pattern, ::testing::Values(
    PatternCase{"Exact", L"notepad.exe", L"notepad.exe", 1},
    PatternCase{"CaseIgnored", L"NotePad.EXE", L"notepad.exe", 1},
    PatternCase{"Prefix", L"note", L"notepad.exe", 0},
    PatternCase{"Star", L"*.exe", L"notepad.exe", 1},
    PatternCase{"StarEmpty", L"notepad.exe*", L"notepad.exe", 1},
    PatternCase{"StarAlone", L"*", L"", 1},
    PatternCase{"EmptyBoth", L"", L"", 1},
    PatternCase{"Question", L"note?ad.exe", L"notepad.exe", 1},
    PatternCase{"QuestionNotEmpty", L"?", L"", 0},
    PatternCase{"StarsBacktrack", L"a*b*c", L"axbxbyc", 1},
    PatternCase{"StarsFail", L"a*b*c", L"axbxbyd", 0},
    PatternCase{"DoubleByteTitle", L"*受信トレイ*", L"受信トレイ - Mail", 1},
    PatternCase{"QuestionIsOneKanji", L"受信?レイ*", L"受信トレイ - Mail", 1},
    PatternCase{"TwoQuestionsTooMany", L"受信??レイ*", L"受信トレイ - Mail", 0},
    PatternCase{"TrailByte5C", L"表?", L"表示", 1},
    PatternCase{"SurrogatePairIsOne", L"?野家", L"\U00020BB7野家", 1},
    PatternCase{"SurrogatePairNotTwo", L"??野家", L"\U00020BB7野家", 0},
    PatternCase{"WideLetterCase", L"ＺＡＲＮ", L"ｚａｒｎ", 1}),
    [](const ::testing::TestParamInfo<PatternCase> &i) { return std::string(i.param.label); });

// A pattern without a backslash is matched against the file name alone. One with a backslash is
// matched against the whole path, so "system32\\notepad.exe" fails and "*\\system32\\notepad.exe"
// succeeds. A null path matches nothing.
TEST(Program, NameUnlessThePatternHasABackslash)
{
    const wchar_t *path = L"C:\\windows\\system32\\notepad.exe";
    EXPECT_EQ(1, MatchProgram(L"notepad.exe", path));
    EXPECT_EQ(1, MatchProgram(L"NOTEPAD.*", path));
    EXPECT_EQ(0, MatchProgram(L"system32", path));
    EXPECT_EQ(1, MatchProgram(L"*\\system32\\notepad.exe", path));
    EXPECT_EQ(0, MatchProgram(L"system32\\notepad.exe", path));   // a backslash: the whole path
    EXPECT_EQ(1, MatchProgram(L"c:\\WINDOWS\\*\\notepad.exe", path));
    EXPECT_EQ(1, MatchProgram(L"表示.exe", L"C:\\ソフト\\表示.exe"));
    EXPECT_EQ(1, MatchProgram(L"C:\\ソフト\\*", L"C:\\ソフト\\表示.exe"));
    EXPECT_EQ(0, MatchProgram(L"ソフト\\*", L"C:\\ソフト\\表示.exe"));
    EXPECT_EQ(0, MatchProgram(L"notepad.exe", nullptr));   // a path that could not be read
}

// The rule files: written in code page 932 or as UTF-16 with its mark.
std::string Ansi(const std::wstring &text)
{
    // The first call, with no buffer, only returns the byte count; the second call fills a string
    // of that size.
    int n = WideCharToMultiByte(932, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, NULL);
    std::string out(n, '\0');
    WideCharToMultiByte(932, 0, text.c_str(), (int)text.size(), &out[0], n, NULL, NULL);
    return out;
}

std::string Utf16(const std::wstring &text)
{
    // FF FE is the little-endian UTF-16 byte order mark, and the 2-byte wchar_t units follow it as
    // raw bytes.
    std::string out("\xFF\xFE", 2);
    out.append((const char *)text.c_str(), text.size() * sizeof(wchar_t));
    return out;
}

// Four sections should read as rules: Mail, 表示 (lowercase "start"), Path (comma between words) and
// "rule Editor" (lowercase header). The others lack a pattern or When, use an unknown word, have
// an over-long title, or are named "Rules".
const std::wstring kRules =
    L"[KeyBind]\r\nTrayIn=<Alt><Ctrl><F3>\r\n"
    L"[Rule Mail]\r\nProgram=thunderbird.exe\r\nTitle=*受信トレイ*\r\nWhen=Appear Minimize\r\n"
    L"[Rule NoPattern]\r\nWhen=Appear\r\n"
    L"[Rule NoWhen]\r\nProgram=nowhen.exe\r\n"
    L"[Rule BadWord]\r\nProgram=badword.exe\r\nWhen=Appear Sometimes\r\n"
    L"[Rule TooLong]\r\nProgram=toolong.exe\r\nTitle=" + std::wstring(1500, L'x') + L"\r\nWhen=Start\r\n"
    L"[Rules]\r\nProgram=notarule.exe\r\nWhen=Start\r\n"
    L"[Rule 表示]\r\nProgram=表示.exe\r\nWhen=start\r\n"
    L"[Rule Path]\r\nProgram=C:\\ソフト\\*\r\nClass=Soft*\r\nWhen=Minimize,Start\r\n"
    L"[rule Editor]\r\nClass=Notepad\r\nWhen=Minimize\r\n";

// The parameter picks UTF-16 (true) or ANSI (false). Each test writes into its own temporary
// directory, which the destructor removes.
class RuleFile : public ::testing::TestWithParam<bool> {
protected:
    std::string dir = MakeTempDir("rules");
    ~RuleFile() override { RemoveTree(dir); }
};

TEST_P(RuleFile, ReadsGoodRulesAndLeavesOutTheRest)
{
    // Ansi() always encodes with 932 while the path is widened with CP_ACP, so the two only agree
    // when the active code page is 932.
    ASSERT_EQ(932u, GetACP()) << "the tests run with LANG=ja_JP.UTF-8";
    std::string path = dir + "zarn.ini";
    ASSERT_TRUE(WriteTextFile(path, GetParam() ? Utf16(kRules) : Ansi(kRules)));
    wchar_t ini[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, ini, MAX_PATH);

    EXPECT_EQ(4, RulesRead(ini));
    const int A = RULE_APPEAR, M = RULE_MINIMIZE, S = RULE_START;
    const wchar_t *bird = L"C:\\Program Files\\Mozilla\\thunderbird.exe";
    // Mail needs both its program and its title to match: the compose title fails, and so does a
    // null title.
    EXPECT_EQ(A | M, RulesMatch(bird, L"MozillaWindowClass", L"受信トレイ - Mozilla Thunderbird"));
    EXPECT_EQ(0, RulesMatch(bird, L"MozillaWindowClass", L"作成: (件名なし)"));
    EXPECT_EQ(0, RulesMatch(bird, L"MozillaWindowClass", nullptr));
    // The trail byte 0x5C of 表 is no backslash: the file name is matched.
    EXPECT_EQ(S, RulesMatch(L"D:\\bin\\表示.exe", L"Any", L"any"));
    // Several rules can match one window: Path gives Minimize and Start, 表示 gives Start. With
    // class "Other", Path drops out and only Start is left.
    EXPECT_EQ(M | S, RulesMatch(L"C:\\ソフト\\表示.exe", L"SoftMain", L"any"));
    EXPECT_EQ(S, RulesMatch(L"C:\\ソフト\\表示.exe", L"Other", L"any"));
    // The class pattern ignores case, and an empty title does not stop a rule that names no title.
    EXPECT_EQ(M, RulesMatch(L"C:\\windows\\notepad.exe", L"NOTEPAD", L""));
    // Unreadable rules match nothing.
    EXPECT_EQ(0, RulesMatch(L"C:\\x\\nowhen.exe", L"c", L"t"));
    EXPECT_EQ(0, RulesMatch(L"C:\\x\\badword.exe", L"c", L"t"));
    EXPECT_EQ(0, RulesMatch(L"C:\\x\\toolong.exe", L"c", std::wstring(1500, L'x').c_str()));
    EXPECT_EQ(0, RulesMatch(L"C:\\x\\notarule.exe", L"c", L"t"));
    EXPECT_EQ(0, RulesMatch(L"C:\\x\\other.exe", L"c", L"t"));

    // A file without rules, or none at all, reads none.
    ASSERT_TRUE(WriteTextFile(path, "[KeyBind]\r\nTrayIn=<Alt><F4>\r\n"));
    // A second RulesRead replaces the earlier rules, so the Mail window that matched above now
    // matches nothing.
    EXPECT_EQ(0, RulesRead(ini));
    EXPECT_EQ(0, RulesMatch(bird, L"MozillaWindowClass", L"受信トレイ"));
    EXPECT_EQ(0, RulesRead(L"C:\\no\\such\\zarn.ini"));
}

INSTANTIATE_TEST_SUITE_P(Encodings, RuleFile, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &i) { return std::string(i.param ? "Utf16" : "Ansi"); });

}  // namespace
