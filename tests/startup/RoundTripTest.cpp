// The contract between Zarninst and Zarn: for a target P and arguments A,
// the wrapped shortcut's arguments, split by the real run-time of a Windows
// program, give "/J" and exactly the command line C (P in quotes when it
// holds a blank, then a blank and A); unwrapping gives back P and A without
// its surrounding white space.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <vector>
#include "LinkFiles.h"
#include "Shortcut.h"
#include "Support.h"

namespace {

std::string Trimmed(const std::string &s)
{
    const char *white = " \t\n\v\f\r";
    size_t first = s.find_first_not_of(white);
    if (first == std::string::npos)
        return "";
    return s.substr(first, s.find_last_not_of(white) - first + 1);
}

std::string CommandLine(const std::string &p, const std::string &a)
{
    std::string t = p.find(' ') != std::string::npos ? "\"" + p + "\"" : p;
    return a.empty() ? t : t + " " + a;
}

std::string Printable(const std::string &s)
{
    std::string out;
    for (unsigned char c : s) {
        char hex[8];
        if (c >= 0x20 && c < 0x7f) {
            out += (char)c;
        } else {
            snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

const char *const kTargets[] = {
    "C:\\Apps\\tool.exe",
    "C:\\Program Files\\Tool\\tool.exe",
    "C:\\" SO " " HYO "\\" A_KANA "A.exe",   // a blank and trail bytes 0x5C and 'A'
    "C:\\" SO HYO "\\" HYO ".exe",
    "C:\\My Tools\\",                       // a blank and a backslash at the end
    "C:\\Tools\\x.exe\\",
};

const char *const kArguments[] = {
    "", " ", "   ", "-x", "  -x  ", "\t-x\t", "a b  c",
    "\\", "\\\\\\", "a\\", "C:\\Data\\", "C:\\My Data\\\\",
    "\"", "\"\"", "\"\"\"", "\\\"", "\\\\\"", "a\"\"b",
    "a \"b c\" d", "-f \"C:\\My Data\\\" -x", "\"C:\\x\\\\\" \"\"",
    "  \" x \\ ",
    SO, SO "\\", SO "\"", "\"" HYO "\"", HYO "\\\"" SO, A_KANA "A \"" ZENKAKU_A "\"",
};

}  // namespace

class RoundTrip : public ::testing::Test {
protected:
    std::string dir, link, out;

    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)));
        dir = MakeTempDir("roundtrip");
        ASSERT_FALSE(dir.empty());
        link = dir + "w.lnk";
        out = dir + "argv.bin";
        SetEnvironmentVariableA("ZARN_ARGECHO_OUT", out.c_str());
    }
    void TearDown() override
    {
        RemoveTree(dir);
        CoUninitialize();
    }

    /* The arguments after the program as the echo program's run-time split them. */
    std::vector<std::string> Split(const std::string &arguments)
    {
        DeleteFileA(out.c_str());
        Process echo;
        std::vector<std::string> argv;
        if (!echo.Start("\"" + BinPath("argecho.exe") + "\" " + arguments) || echo.Wait(30000) != 0)
            return {"<echo failed>"};
        std::string bytes = ReadTextFile(out);
        for (size_t at = 0; at < bytes.size(); ) {
            size_t end = bytes.find('\0', at);
            argv.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        return argv;
    }
};

TEST_F(RoundTrip, ZarnGetsTheCommandAndUnwrappingRestoresIt)
{
    for (const char *p : kTargets) {
        /* One echo run splits the wrapped texts of all argument cases of
           this target, one after another: each must give exactly "/J" and
           its command. Only on a mismatch is each case run alone, to name it. */
        std::string all;
        std::vector<std::string> expected, wrappedTexts;
        for (const char *a : kArguments) {
            SCOPED_TRACE("P=" + Printable(p) + " A=" + Printable(a));
            LinkProps plain;
            plain.target = "C:\\placeholder.exe";
            ASSERT_TRUE(MakeLink(link, plain));

            ShortcutInfo info;
            info.linkPath = link.c_str();
            info.target = p;
            info.arguments = a;
            WrapShortcut(&info);
            std::string wrapped = (LPCSTR)info.arguments;
            wrappedTexts.push_back(wrapped);
            all += " " + wrapped;
            expected.push_back("/J");
            expected.push_back(CommandLine(p, a));

            LinkProps stored;
            ASSERT_TRUE(ReadLink(link, &stored));
            EXPECT_EQ(wrapped, stored.arguments);

            ShortcutInfo back;
            ASSERT_EQ(1, ReadShortcut(link.c_str(), &back));
            ASSERT_TRUE(back.wrapped);
            UnwrapShortcut(&back);
            EXPECT_EQ(std::string(p), (LPCSTR)back.target);
            EXPECT_EQ(Trimmed(a), (LPCSTR)back.arguments);
            EXPECT_STREQ("", back.iconPath) << "the icon location that wrapping filled is removed";
        }
        if (Split(all) == expected)
            continue;
        for (size_t i = 0; i < wrappedTexts.size(); i++) {
            std::vector<std::string> one = {expected[2 * i], expected[2 * i + 1]};
            EXPECT_EQ(one, Split(wrappedTexts[i])) << "P=" << Printable(p) << " wrapped: "
                                                   << Printable(wrappedTexts[i]);
        }
    }
}

// Shortcuts that earlier versions wrapped by the plain rule: the command
// with a backslash put before each quote and nothing else escaped.
namespace {

std::string PlainForm(const std::string &p, const std::string &a)
{
    std::string escaped;
    for (char c : a)
        escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    std::string t = p.find(' ') != std::string::npos ? "\\\"" + p + "\\\"" : p;
    return a.empty() ? "/J \"" + t + "\"" : "/J \"" + t + " " + escaped + "\"";
}

struct Command {
    std::string target, arguments;
    bool operator==(const Command &o) const { return target == o.target && arguments == o.arguments; }
};

void PrintTo(const Command &c, std::ostream *os) { *os << Printable(c.target) << " | " << Printable(c.arguments); }

// The command's target (quoted, or up to the first blank) and arguments.
bool SplitCommand(const std::string &inner, Command *c)
{
    size_t split;
    if (!inner.empty() && inner[0] == '"') {
        split = inner.find('"', 1);
        if (split == std::string::npos)
            return false;
        c->target = inner.substr(1, split - 1);
    } else {
        split = inner.find(' ');
        c->target = inner.substr(0, split);
    }
    c->arguments = split == std::string::npos ? "" : Trimmed(inner.substr(split + 1));
    return !c->target.empty();
}

// The plain rule's reading of a text that starts with /J and a quote: the
// closing quote is the first one without a backslash right before it (a
// trail byte 0x5C is no backslash), each backslash-quote pair inside
// becomes a quote.
bool ReadPlainRule(const std::string &w, Command *c)
{
    std::string inner;
    size_t i = 4;
    for (;; i++) {
        if (i >= w.size())
            return false;
        if (IsDBCSLeadByte((BYTE)w[i]) && i + 1 < w.size()) {
            inner += w.substr(i++, 2);
        } else if (w[i] == '\\' && i + 1 < w.size() && w[i + 1] == '"') {
            inner += '"';
            i++;
        } else if (w[i] == '"') {
            break;
        } else {
            inner += w[i];
        }
    }
    return SplitCommand(inner, c);
}

// The run-time's reading of the same text, taken only when its closing
// quote (after an even run of backslashes, the run halved) is the text's
// last character: then the text is today's form of that command.
bool ReadAsTodaysForm(const std::string &w, Command *c)
{
    std::string inner;
    size_t i = 4, slashes = 0;
    for (;; i++) {
        if (i >= w.size())
            return false;
        if (w[i] == '\\') {
            slashes++;
            continue;
        }
        inner.append(w[i] == '"' ? slashes / 2 : slashes, '\\');
        if (w[i] == '"' && slashes % 2 == 0)
            break;
        slashes = 0;
        if (IsDBCSLeadByte((BYTE)w[i]) && i + 1 < w.size())
            inner += w[i++];
        inner += w[i];
    }
    return i + 1 == w.size() && SplitCommand(inner, c);
}

struct PlainCase {
    const char *what;
    std::string target, arguments;
};

const PlainCase kPlainCases[] = {
    {"no backslash before a quote", "C:\\Apps\\tool.exe", "-open \"my file.txt\""},
    {"backslash before the last quote", "C:\\Apps\\tool.exe", "/d \"C:\\Program Files\\App\\\""},
    {"backslash before an inner quote", "C:\\Apps\\tool.exe", "-d \"C:\\Data\\\" -x"},
    {"two quoted folders", "C:\\Program Files\\Tool\\tool.exe", "\"C:\\A\\\" \"C:\\B\\\""},
    {"quoted target ending in a backslash", "C:\\My Tools\\", "-x"},
    {"doubled backslashes away from quotes", "C:\\Apps\\tool.exe", "\\\\server\\share\\x \"y\""},
    {"no arguments", "C:\\Program Files\\Tool\\tool.exe", ""},
    {"trail byte 0x5C before a quote", "C:\\Apps\\tool.exe", "\"C:\\" SO "\" -x"},
    {"trail byte 0x5C, backslash, quote", "C:\\Apps\\tool.exe", "\"C:\\" SO "\\\""},
    {"double-byte target, backslash before a quote", "C:\\" SO " " HYO "\\tool.exe", "-d \"" HYO "\\\" " SO},
};

}  // namespace

TEST_F(RoundTrip, PlainFormUnwrapsAsThePlainRuleRestoresIt)
{
    for (const PlainCase &c : kPlainCases) {
        SCOPED_TRACE(c.what);
        std::string wrapped = PlainForm(c.target, c.arguments);
        Command plain, expected{c.target, Trimmed(c.arguments)};
        ASSERT_TRUE(ReadPlainRule(wrapped, &plain) && plain == expected) << "the plain rule restores it";

        LinkProps props;
        props.target = "C:\\Tools\\zarn.exe";
        props.arguments = wrapped;
        props.iconPath = c.target;
        ASSERT_TRUE(MakeLink(link, props));
        ShortcutInfo info;
        ASSERT_EQ(1, ReadShortcut(link.c_str(), &info));
        EXPECT_EQ(1, UnwrapShortcut(&info));
        LinkProps back;
        ASSERT_TRUE(ReadLink(link, &back));
        EXPECT_EQ(c.target, back.target) << Printable(wrapped);
        EXPECT_EQ(Trimmed(c.arguments), back.arguments) << Printable(wrapped);
        EXPECT_EQ("", back.iconPath);
    }
}

// Every command over a small alphabet, wrapped both ways and read back in
// memory (the record's link does not exist, so nothing is written): today's
// form always comes back; the plain form comes back wherever the plain rule
// restores it, except where the very text is also today's form of the
// command it gives back (the plain command had a quote after an even run
// of backslashes).
TEST_F(RoundTrip, ModelOfBothForms)
{
    const std::string missing = dir + "missing.lnk";
    auto unwrap = [&](const std::string &wrapped) {
        ShortcutInfo info;
        info.linkPath = missing.c_str();
        info.target = "C:\\Tools\\zarn.exe";
        info.arguments = wrapped.c_str();
        UnwrapShortcut(&info);
        return Command{(LPCSTR)info.target, (LPCSTR)info.arguments};
    };
    auto today = [&](const Command &c) {
        ShortcutInfo info;
        info.linkPath = missing.c_str();
        info.target = c.target.c_str();
        info.arguments = c.arguments.c_str();
        WrapShortcut(&info);
        return info.target == c.target.c_str() ? std::string("<refused>") : std::string(info.arguments);
    };

    const char *const alphabet[] = {"a", " ", "\"", "\\", SO};
    std::vector<std::string> arguments = {""};
    for (size_t from = 0, length = 1; length <= 4; length++) {
        size_t to = arguments.size();
        for (size_t i = from; i < to; i++)
            for (const char *ch : alphabet)
                arguments.push_back(arguments[i] + ch);
        from = to;
    }
    int texts = 0, plainExact = 0, restored = 0, shared = 0;
    for (const char *p : {"C:\\Apps\\tool.exe", "C:\\Program Files\\" SO "\\tool.exe", "C:\\My Tools\\"}) {
        for (const std::string &a : arguments) {
            Command expected{p, Trimmed(a)};
            std::string now = today(Command{p, a});
            EXPECT_EQ(expected, unwrap(now)) << "today's form " << Printable(now);

            std::string old = PlainForm(p, a);
            Command plain;
            texts++;
            if (!ReadPlainRule(old, &plain) || !(plain == expected))
                continue;
            plainExact++;
            Command got = unwrap(old), runtime;
            if (got == expected)
                restored++;
            else if (ReadAsTodaysForm(old, &runtime) && got == runtime)
                shared++;
            else
                ADD_FAILURE() << "plain form " << Printable(old) << " gave " << ::testing::PrintToString(got);
        }
    }
    printf("plain-form texts: %d, restored exactly by the plain rule: %d, unwrapped so: %d, "
           "also today's form of another command: %d\n",
           texts, plainExact, restored, shared);
}
