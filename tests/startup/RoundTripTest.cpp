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

std::wstring Trimmed(const std::wstring &s)
{
    const wchar_t *white = L" \t\n\v\f\r";
    size_t first = s.find_first_not_of(white);
    if (first == std::wstring::npos)
        return L"";
    return s.substr(first, s.find_last_not_of(white) - first + 1);
}

std::wstring CommandLine(const std::wstring &p, const std::wstring &a)
{
    std::wstring t = p.find(L' ') != std::wstring::npos ? L"\"" + p + L"\"" : p;
    return a.empty() ? t : t + L" " + a;
}

std::string Printable(const std::wstring &s)
{
    std::string out;
    for (wchar_t c : s) {
        char hex[12];
        if (c >= 0x20 && c < 0x7f) {
            out += (char)c;
        } else {
            snprintf(hex, sizeof hex, "<%04X>", (unsigned)c);
            out += hex;
        }
    }
    return out;
}

// Texts over ASCII, code page 932 (trail bytes 0x5C and 'A'), Latin
// accents, CJK outside the code page (Korean, simplified Chinese), an emoji
// (a surrogate pair), quotes and backslashes.
const std::wstring kTargets[] = {
    L"C:\\Apps\\tool.exe",
    L"C:\\Program Files\\Tool\\tool.exe",
    W("C:\\" SO " " HYO "\\" A_KANA "A.exe"),   // a blank and trail bytes 0x5C and 'A'
    W("C:\\" SO HYO "\\" HYO ".exe"),
    L"C:\\My Tools\\",                          // a blank and a backslash at the end
    L"C:\\Tools\\x.exe\\",
    L"C:\\Caf\u00e9 \u2603\\t\u00f6\u00f6l.exe",
    L"C:\\\U0001F600\\\uD55C\uAD6D\u7B80\u4F53.exe",
    L"C:\\\u00c5 \U0001F600\\",
};

const std::wstring kArguments[] = {
    L"", L" ", L"   ", L"-x", L"  -x  ", L"\t-x\t", L"a b  c",
    L"\\", L"\\\\\\", L"a\\", L"C:\\Data\\", L"C:\\My Data\\\\",
    L"\"", L"\"\"", L"\"\"\"", L"\\\"", L"\\\\\"", L"a\"\"b",
    L"a \"b c\" d", L"-f \"C:\\My Data\\\" -x", L"\"C:\\x\\\\\" \"\"",
    L"  \" x \\ ",
    W(SO), W(SO "\\"), W(SO "\""), W("\"" HYO "\""), W(HYO "\\\"" SO), W(A_KANA "A \"" ZENKAKU_A "\""),
    L"C:\\\u30C7\u30FC\u30BF\\Caf\u00e9 \u2013 \u2603.txt",
    L"\"Caf\u00e9 \u2603\\\" \u00e8\\",
    L"\U0001F600", L"\U0001F600\\", L"\"\U0001F600\"", L"\U0001F600\\\"\U0001F600\" ",
    L"\uD55C\uAD6D\uC5B4 \"\u7B80\u4F53\\\\\" \u00ff",
};

}  // namespace

class RoundTrip : public ::testing::Test {
protected:
    std::string dir, out;
    std::wstring link;

    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)));
        dir = MakeTempDir("roundtrip");
        ASSERT_FALSE(dir.empty());
        link = W(dir) + L"w.lnk";
        out = dir + "argv.bin";
        SetEnvironmentVariableA("ZARN_ARGECHO_OUT", out.c_str());
    }
    void TearDown() override
    {
        RemoveTree(dir);
        CoUninitialize();
    }

    /* The arguments after the program as the echo program's wide run-time
       vector split them. */
    std::vector<std::wstring> Split(const std::wstring &arguments)
    {
        DeleteFileA(out.c_str());
        Process echo;
        std::vector<std::wstring> argv;
        std::wstring cmd = L"\"" + W(BinPath("argecho.exe")) + L"\" " + arguments;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        if (!CreateProcessW(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &echo.pi) ||
            echo.Wait(30000) != 0)
            return {L"<echo failed>"};
        std::string bytes = ReadTextFile(out);
        std::wstring units(bytes.size() / sizeof(wchar_t), L'\0');
        memcpy(&units[0], bytes.data(), units.size() * sizeof(wchar_t));
        for (size_t at = 0; at < units.size(); ) {
            size_t end = units.find(L'\0', at);
            argv.push_back(units.substr(at, end - at));
            at = end + 1;
        }
        return argv;
    }
};

TEST_F(RoundTrip, ZarnGetsTheCommandAndUnwrappingRestoresIt)
{
    for (const std::wstring &p : kTargets) {
        LinkPropsW reference;
        reference.target = p;
        ASSERT_TRUE(MakeLink(W(dir) + L"reference.lnk", reference));
        ASSERT_TRUE(ReadLink(W(dir) + L"reference.lnk", &reference));
        /* One echo run splits the wrapped texts of all argument cases of
           this target, one after another: each must give exactly "/J" and
           its command. Only on a mismatch is each case run alone, to name it. */
        std::wstring all;
        std::vector<std::wstring> expected, wrappedTexts;
        for (const std::wstring &a : kArguments) {
            SCOPED_TRACE("P=" + Printable(p) + " A=" + Printable(a));
            LinkPropsW plain;
            plain.target = L"C:\\placeholder.exe";
            ASSERT_TRUE(MakeLink(link, plain));

            ShortcutInfo info;
            info.linkPath = link.c_str();
            info.target = p.c_str();
            info.arguments = a.c_str();
            EXPECT_EQ(1, WrapShortcut(&info));
            std::wstring wrapped = (LPCWSTR)info.arguments;
            wrappedTexts.push_back(wrapped);
            all += L" " + wrapped;
            expected.push_back(L"/J");
            expected.push_back(CommandLine(p, a));

            LinkPropsW stored;
            ASSERT_TRUE(ReadLink(link, &stored));
            EXPECT_EQ(wrapped, stored.arguments);

            ShortcutInfo back;
            ASSERT_EQ(1, ReadShortcut(link.c_str(), &back));
            ASSERT_TRUE(back.wrapped);
            EXPECT_EQ(wrapped, (LPCWSTR)back.arguments);
            EXPECT_EQ(1, UnwrapShortcut(&back));
            LinkPropsW restored;
            ASSERT_TRUE(ReadLink(link, &restored));
            // The link object stores a target as it likes (Wine keeps the
            // path in the code page, the item list whole): the restored
            // target must be stored just as P set directly is.
            EXPECT_EQ(reference.target, restored.target);
            EXPECT_EQ(reference.itemPath, restored.itemPath);
            EXPECT_EQ(Trimmed(a), restored.arguments);
            EXPECT_EQ(L"", restored.iconPath) << "the icon location that wrapping filled is removed";
        }
        if (Split(all) == expected)
            continue;
        for (size_t i = 0; i < wrappedTexts.size(); i++) {
            std::vector<std::wstring> one = {expected[2 * i], expected[2 * i + 1]};
            EXPECT_EQ(one, Split(wrappedTexts[i])) << "P=" << Printable(p) << " wrapped: "
                                                   << Printable(wrappedTexts[i]);
        }
    }
}

// Shortcuts that earlier versions wrapped by the plain rule: the command
// with a backslash put before each quote and nothing else escaped. They
// wrote it in the code page; the link holds it in UTF-16.
namespace {

std::wstring PlainForm(const std::wstring &p, const std::wstring &a)
{
    std::wstring escaped;
    for (wchar_t c : a)
        escaped += c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, c);
    std::wstring t = p.find(L' ') != std::wstring::npos ? L"\\\"" + p + L"\\\"" : p;
    return a.empty() ? L"/J \"" + t + L"\"" : L"/J \"" + t + L" " + escaped + L"\"";
}

struct Command {
    std::wstring target, arguments;
    bool operator==(const Command &o) const { return target == o.target && arguments == o.arguments; }
};

void PrintTo(const Command &c, std::ostream *os) { *os << Printable(c.target) << " | " << Printable(c.arguments); }

// The command's target (quoted, or up to the first blank) and arguments.
bool SplitCommand(const std::wstring &inner, Command *c)
{
    size_t split;
    if (!inner.empty() && inner[0] == L'"') {
        split = inner.find(L'"', 1);
        if (split == std::wstring::npos)
            return false;
        c->target = inner.substr(1, split - 1);
    } else {
        split = inner.find(L' ');
        c->target = inner.substr(0, split);
    }
    c->arguments = split == std::wstring::npos ? L"" : Trimmed(inner.substr(split + 1));
    return !c->target.empty();
}

// The plain rule's reading of a text that starts with /J and a quote: the
// closing quote is the first one without a backslash right before it, each
// backslash-quote pair inside becomes a quote.
bool ReadPlainRule(const std::wstring &w, Command *c)
{
    std::wstring inner;
    size_t i = 4;
    for (;; i++) {
        if (i >= w.size())
            return false;
        if (w[i] == L'\\' && i + 1 < w.size() && w[i + 1] == L'"') {
            inner += L'"';
            i++;
        } else if (w[i] == L'"') {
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
bool ReadAsTodaysForm(const std::wstring &w, Command *c)
{
    std::wstring inner;
    size_t i = 4, slashes = 0;
    for (;; i++) {
        if (i >= w.size())
            return false;
        if (w[i] == L'\\') {
            slashes++;
            continue;
        }
        inner.append(w[i] == L'"' ? slashes / 2 : slashes, L'\\');
        if (w[i] == L'"' && slashes % 2 == 0)
            break;
        slashes = 0;
        inner += w[i];
    }
    return i + 1 == w.size() && SplitCommand(inner, c);
}

struct PlainCase {
    const char *what;
    std::wstring target, arguments;
};

const PlainCase kPlainCases[] = {
    {"no backslash before a quote", L"C:\\Apps\\tool.exe", L"-open \"my file.txt\""},
    {"backslash before the last quote", L"C:\\Apps\\tool.exe", L"/d \"C:\\Program Files\\App\\\""},
    {"backslash before an inner quote", L"C:\\Apps\\tool.exe", L"-d \"C:\\Data\\\" -x"},
    {"two quoted folders", L"C:\\Program Files\\Tool\\tool.exe", L"\"C:\\A\\\" \"C:\\B\\\""},
    {"quoted target ending in a backslash", L"C:\\My Tools\\", L"-x"},
    {"doubled backslashes away from quotes", L"C:\\Apps\\tool.exe", L"\\\\server\\share\\x \"y\""},
    {"no arguments", L"C:\\Program Files\\Tool\\tool.exe", L""},
    {"trail byte 0x5C before a quote", L"C:\\Apps\\tool.exe", W("\"C:\\" SO "\" -x")},
    {"trail byte 0x5C, backslash, quote", L"C:\\Apps\\tool.exe", W("\"C:\\" SO "\\\"")},
    {"double-byte target, backslash before a quote", W("C:\\" SO " " HYO "\\tool.exe"), W("-d \"" HYO "\\\" " SO)},
};

}  // namespace

TEST_F(RoundTrip, PlainFormUnwrapsAsThePlainRuleRestoresIt)
{
    for (const PlainCase &c : kPlainCases) {
        SCOPED_TRACE(c.what);
        std::wstring wrapped = PlainForm(c.target, c.arguments);

        // Written as the earlier versions wrote it: ANSI text through the
        // ANSI link interface.
        char ansi[2048];
        BOOL lossy = FALSE;
        ASSERT_LT(0, WideCharToMultiByte(CP_ACP, 0, wrapped.c_str(), -1, ansi, sizeof ansi, NULL, &lossy));
        ASSERT_FALSE(lossy);
        LinkProps props;
        props.target = "C:\\Tools\\zarn.exe";
        props.arguments = ansi;
        WideCharToMultiByte(CP_ACP, 0, c.target.c_str(), -1, ansi, sizeof ansi, NULL, NULL);
        props.iconPath = ansi;
        ASSERT_TRUE(MakeLink(dir + "w.lnk", props));
        ShortcutInfo info;
        ASSERT_EQ(1, ReadShortcut(link.c_str(), &info));
        EXPECT_EQ(1, UnwrapShortcut(&info));
        LinkPropsW back;
        ASSERT_TRUE(ReadLink(link, &back));
        EXPECT_EQ(c.target, back.target) << Printable(wrapped);
        EXPECT_EQ(Trimmed(c.arguments), back.arguments) << Printable(wrapped);
        EXPECT_EQ(L"", back.iconPath);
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
    const std::wstring missing = W(dir) + L"missing.lnk";
    auto unwrap = [&](const std::wstring &wrapped) {
        ShortcutInfo info;
        info.linkPath = missing.c_str();
        info.target = L"C:\\Tools\\zarn.exe";
        info.arguments = wrapped.c_str();
        UnwrapShortcut(&info);
        return Command{(LPCWSTR)info.target, (LPCWSTR)info.arguments};
    };
    auto today = [&](const Command &c) {
        ShortcutInfo info;
        info.linkPath = missing.c_str();
        info.target = c.target.c_str();
        info.arguments = c.arguments.c_str();
        WrapShortcut(&info);
        return info.target == c.target.c_str() ? std::wstring(L"<refused>") : std::wstring(info.arguments);
    };

    const std::wstring alphabet[] = {L"a", L" ", L"\"", L"\\", W(SO), L"\U0001F600"};
    std::vector<std::wstring> arguments = {L""};
    for (size_t from = 0, length = 1; length <= 4; length++) {
        size_t to = arguments.size();
        for (size_t i = from; i < to; i++)
            for (const std::wstring &ch : alphabet)
                arguments.push_back(arguments[i] + ch);
        from = to;
    }
    int texts = 0, plainExact = 0, restored = 0, shared = 0, alsoToday = 0;
    const std::wstring targets[] = {L"C:\\Apps\\tool.exe", W("C:\\Program Files\\" SO "\\tool.exe"),
                                    L"C:\\My Tools\\"};
    for (const std::wstring &p : targets) {
        for (const std::wstring &a : arguments) {
            Command expected{p, Trimmed(a)};
            std::wstring now = today(Command{p, a});
            EXPECT_EQ(expected, unwrap(now)) << "today's form " << Printable(now);

            std::wstring old = PlainForm(p, a);
            Command plain;
            texts++;
            if (!ReadPlainRule(old, &plain) || !(plain == expected))
                continue;
            plainExact++;
            Command got = unwrap(old), runtime;
            if (ReadAsTodaysForm(old, &runtime) && !(runtime == expected))
                alsoToday++;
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
    // Each plain text is read one way only: as today's form exactly where it
    // is also today's form of another command, by the plain rule elsewhere.
    EXPECT_GT(plainExact, 0);
    EXPECT_EQ(alsoToday, shared);
    EXPECT_EQ(plainExact - alsoToday, restored);
}
