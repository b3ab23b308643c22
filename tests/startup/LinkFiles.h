// Shortcut files made and inspected through the shell's own link object,
// independently of the code under test.
#ifndef ZARN_TEST_LINKFILES_H
#define ZARN_TEST_LINKFILES_H
#include <windows.h>
#include <iosfwd>
#include <string>

struct LinkProps {
    std::string target, arguments, iconPath, workingDirectory, description;
    int iconIndex = 0;
    WORD hotkey = 0;
    int showCmd = SW_SHOWNORMAL;
};

bool operator==(const LinkProps &a, const LinkProps &b);
std::ostream &operator<<(std::ostream &os, const LinkProps &p);

/* Creates (or overwrites) the link file with every property set. */
bool MakeLink(const std::string &file, const LinkProps &props);
/* Reads every property back; false when the file does not load. */
bool ReadLink(const std::string &file, LinkProps *props);

/* The same in UTF-16, through IShellLinkW: text outside the code page.
   Wine's link object keeps the target path only in the code page, while the
   link's item list holds it whole: itemPath is the item list's path (read
   only; empty when the link has none). */
struct LinkPropsW {
    std::wstring target, arguments, iconPath, workingDirectory, description, itemPath;
    int iconIndex = 0;
    WORD hotkey = 0;
    int showCmd = SW_SHOWNORMAL;
};

bool operator==(const LinkPropsW &a, const LinkPropsW &b);
std::ostream &operator<<(std::ostream &os, const LinkPropsW &p);
bool MakeLink(const std::wstring &file, const LinkPropsW &props);
bool ReadLink(const std::wstring &file, LinkPropsW *props);

/* Text of the ANSI code page as UTF-16, and UTF-16 as UTF-8 (for messages
   and files read on the Linux side). */
std::wstring W(const std::string &ansi);
std::string Utf8(const std::wstring &wide);

/* Code page 932 text, written as bytes: trail bytes 0x5C and capitals. */
#define SO "\x83\x5c"      /* katakana so: trail byte is a backslash */
#define HYO "\x95\x5c"     /* "table": trail byte is a backslash */
#define A_KANA "\x83\x41"  /* katakana a: trail byte is a capital A */
#define ZENKAKU_A "\x82\x60"   /* full-width capital A */
#define ZENKAKU_a "\x82\x81"   /* full-width small a */

#endif
