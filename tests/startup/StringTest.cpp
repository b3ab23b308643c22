// Zarninst's string class in code page 932: every search, trim, case change
// and replacement goes by whole characters, so the trail byte of a
// double-byte character (0x5C, 'A'...) is never taken for a character.
// Below, its UTF-16 sibling CStringW, which holds the shortcuts' text.
#include <gtest/gtest.h>
#include <windows.h>
#include "LinkFiles.h"
#include "ZString.h"
#include "ZStringW.h"

TEST(ZString, RunsInCodePage932)
{
    ASSERT_EQ(932u, GetACP()) << "the multibyte cases below need the Japanese code page";
}

struct FindCase {
    const char *text;
    const char *sub;
    int start;
    int expected;
};

void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << "find of " << ::testing::PrintToString(c.sub) << " from " << c.start << " in "
        << ::testing::PrintToString(c.text);
}

class ZStringFind : public ::testing::TestWithParam<FindCase> {};

TEST_P(ZStringFind, MatchesOnlyWholeCharacters)
{
    const FindCase &c = GetParam();
    CString s(c.text);
    EXPECT_EQ(c.expected, s.Find(c.sub, c.start)) << c.text << " / " << c.sub;
    if (c.sub[0] && !c.sub[1]) {
        EXPECT_EQ(c.expected, s.Find(c.sub[0], c.start));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ZStringFind, ::testing::Values(
    FindCase{"C:\\dir\\x", "\\", 0, 2},
    FindCase{"C:\\dir\\x", "\\", 3, 6},
    FindCase{SO "\\x", "\\", 0, 2},                 // the trail byte 0x5C is no backslash
    FindCase{SO HYO, "\\", 0, -1},
    FindCase{"a" SO "\\", "\\\\", 0, -1},           // trail byte + backslash is no pair
    FindCase{"a" SO "\\\\", "\\\\", 0, 3},
    FindCase{A_KANA "A", "A", 0, 2},                // trail byte 'A'
    FindCase{SO "\"", "\\\"", 0, -1},               // no backslash-quote pair here
    FindCase{HYO ".exe", ".exe", 0, 2},
    FindCase{"x.exe", ".exe", 2, -1},
    FindCase{"abc", "", 1, 1},
    FindCase{"abc", "abcd", 0, -1},
    FindCase{"", "a", 0, -1}));

TEST(ZString, ReverseFindSkipsTrailBytes)
{
    EXPECT_EQ(6, CString("C:\\dir\\" SO HYO).ReverseFind('\\'));
    EXPECT_EQ(-1, CString(SO HYO).ReverseFind('\\'));
    EXPECT_EQ(4, CString("ab" A_KANA "A" A_KANA).ReverseFind('A'));
    EXPECT_EQ(-1, CString("").ReverseFind('x'));
}

TEST(ZString, MakeLowerLowersWholeCharacters)
{
    CString s("C:\\TOOL" A_KANA SO ZENKAKU_A "\x83\x9f" ".EXE");   // 0x83 0x9F: Greek capital alpha
    s.MakeLower();
    EXPECT_STREQ("c:\\tool" A_KANA SO ZENKAKU_a "\x83\xbf" ".exe", (LPCSTR)s);
    CString kana("\xb1\xb2");   // half-width katakana, single bytes without case
    kana.MakeLower();
    EXPECT_STREQ("\xb1\xb2", (LPCSTR)kana);
}

TEST(ZString, TrimTakesOnlyWhiteSpace)
{
    CString s(" \t\r\n\v\f" SO " x " HYO "\t \r\n");
    s.Trim();
    EXPECT_STREQ(SO " x " HYO, (LPCSTR)s);
    CString left("  a b  ");
    left.TrimLeft();
    EXPECT_STREQ("a b  ", (LPCSTR)left);
    CString right("  a b  ");
    right.TrimRight();
    EXPECT_STREQ("  a b", (LPCSTR)right);
    CString blank(" \t ");
    blank.Trim();
    EXPECT_TRUE(blank.IsEmpty());
}

TEST(ZString, ReplaceGoesByWholeCharacters)
{
    CString quoted("say \"" SO "\" " HYO "\"");
    EXPECT_EQ(3, quoted.Replace("\"", "\\\""));
    EXPECT_STREQ("say \\\"" SO "\\\" " HYO "\\\"", (LPCSTR)quoted);
    EXPECT_EQ(3, quoted.Replace("\\\"", "\""));
    EXPECT_STREQ("say \"" SO "\" " HYO "\"", (LPCSTR)quoted);

    CString trail(SO "\"");   // the trail byte and the quote are no pair
    EXPECT_EQ(0, trail.Replace("\\\"", "\""));
    EXPECT_STREQ(SO "\"", (LPCSTR)trail);

    CString grow("aaa");
    EXPECT_EQ(3, grow.Replace("a", "aa"));
    EXPECT_STREQ("aaaaaa", (LPCSTR)grow);
    EXPECT_EQ(0, grow.Replace("", "x"));
}

TEST(ZString, PartsAndConcatenation)
{
    CString s("C:\\" SO "\\x.exe");
    EXPECT_STREQ("C:\\", (LPCSTR)s.Left(3));
    EXPECT_STREQ(SO, (LPCSTR)s.Mid(3, 2));
    EXPECT_STREQ("\\x.exe", (LPCSTR)s.Mid(5));
    EXPECT_STREQ("x.exe", (LPCSTR)s.Right(5));
    EXPECT_STREQ("", (LPCSTR)s.Mid(50));
    EXPECT_STREQ("", (LPCSTR)s.Left(-1));
    EXPECT_STREQ((LPCSTR)s, (LPCSTR)s.Left(100));
    EXPECT_EQ(s, s.Mid(0));

    CString t = s;
    t += t;   // appending itself
    EXPECT_EQ(2 * s.GetLength(), t.GetLength());
    t = t.Mid(s.GetLength());   // assigning a part of itself
    EXPECT_EQ(s, t);
    t = (LPCSTR)t + 3;
    EXPECT_STREQ(SO "\\x.exe", (LPCSTR)t);
    EXPECT_TRUE(CString("a") + "b" + CString("c") == "abc");
    EXPECT_TRUE(CString("a") != CString("A"));
}

TEST(ZString, FormatAndBuffer)
{
    CString f;
    f.Format("/J \"%s %s\"", "C:\\" SO ".exe", "-x");
    EXPECT_STREQ("/J \"C:\\" SO ".exe -x\"", (LPCSTR)f);
    f.Format("%s", "");
    EXPECT_TRUE(f.IsEmpty());
    std::string big(5000, 'x');
    f.Format("[%s]", big.c_str());
    EXPECT_EQ(5002, f.GetLength());

    CString b;
    char *p = b.GetBuffer(10);
    strcpy(p, "abc");
    b.ReleaseBuffer();
    EXPECT_STREQ("abc", (LPCSTR)b);
    EXPECT_EQ(3, b.GetLength());
}

/* ---- CStringW: the shortcut's text in UTF-16 ---- */

// Lower-casing keeps every position, so a match found in a lowered copy
// cuts the original at the same place, also past accents, CJK and pairs.
TEST(ZStringW, MakeLowerKeepsPositions)
{
    CStringW s(L"C:\\\u00C9T\u00C9 \U0001F600\\\u30BD\\ZARN.EXE /J \"X\"");
    CStringW lower(s);
    lower.MakeLower();
    EXPECT_EQ(s.GetLength(), lower.GetLength());
    EXPECT_STREQ(L"c:\\\u00E9t\u00E9 \U0001F600\\\u30BD\\zarn.exe /j \"x\"", lower);
    int at = lower.Find(L"zarn.exe");
    ASSERT_GE(at, 0);
    EXPECT_STREQ(L"ZARN.EXE", s.Mid(at, 8));
    EXPECT_EQ(at - 1, s.ReverseFind('\\'));
    EXPECT_EQ(lower.Find(L"/j "), s.Find(L"/J "));
    EXPECT_EQ(-1, s.Find(L"/J ", lower.Find(L"/j ") + 1));
}

TEST(ZStringW, WholeCharactersAndSurrogatePairs)
{
    const wchar_t text[] = {L'a', 0xD83D, 0xDE00, 0xE9, 0xD83D, 0};   // a pair, then a lone high half
    CStringW s(text);
    EXPECT_EQ(5, s.GetLength());
    EXPECT_EQ(1, s.CharLength(0));
    EXPECT_EQ(2, s.CharLength(1));
    EXPECT_EQ(1, s.CharLength(3));
    EXPECT_EQ(1, s.CharLength(4)) << "a lone half counts as one";
    EXPECT_EQ(0, s.CharLength(5));
}

TEST(ZStringW, TrimReplaceAndBuffer)
{
    CStringW s(L" \t\r\n\v\f\u3000x \u00E9\f\v\n\r\t ");
    s.Trim();
    EXPECT_STREQ(L"\u3000x \u00E9", s) << "only the six white-space characters are trimmed";

    CStringW q(L"\\\"\\\"\\\\\"\U0001F600");
    EXPECT_EQ(3, q.Replace(L"\\\"", L"\""));
    EXPECT_STREQ(L"\"\"\\\"\U0001F600", q) << "left to right, never over a replacement";
    EXPECT_EQ(0, q.Replace(L"", L"x"));

    CStringW b;
    wcscpy(b.GetBuffer(10), L"\u2603abc");
    b.ReleaseBuffer();
    EXPECT_STREQ(L"\u2603abc", b);
    EXPECT_EQ(4, b.GetLength());
    b.GetBuffer(10);
    b.ReleaseBuffer(2);
    EXPECT_STREQ(L"\u2603a", b);
    EXPECT_TRUE(CStringW(L"ab") + L"\u00E9" == CStringW(L"ab\u00E9"));
    EXPECT_TRUE(CStringW(L"ab", 1) == L"a");
    EXPECT_TRUE(CStringW(nullptr).IsEmpty());
    EXPECT_STREQ(L"\u00E9", CStringW(L"ab\u00E9").Right(1));
}
