/* Rules: windows of the programs the user names in zarn.ini ([Rule label]
   sections) go to the tray by themselves, when they appear, when they are
   minimized, or when Zarn starts. */
#ifndef ZARN_RULES_H
#define ZARN_RULES_H
#include <windows.h>

/* The words of a rule's When key. */
#define RULE_APPEAR   1
#define RULE_MINIMIZE 2
#define RULE_START    4

#define RULE_MAX      64     /* rules read at most */
#define RULE_TEXT_MAX 1024   /* characters of a pattern, terminator included */

/* '*' any run of characters, '?' one character (a surrogate pair is one),
   case ignored; 1 when the whole text matches. */
int  MatchPattern(const WCHAR *pattern, const WCHAR *text);
/* A Program pattern against a program's full path: with a backslash in it
   the whole path must match, otherwise the file name. */
int  MatchProgram(const WCHAR *pattern, const WCHAR *path);

/* Reads the rules of an INI file (any earlier ones are dropped); returns how
   many could be read. A rule that cannot be read is left out. */
int  RulesRead(const WCHAR *iniName);
/* The When words of every rule that a window of this program, class and
   title matches, ORed; a null text matches only a rule without that key. */
int  RulesMatch(const WCHAR *path, const WCHAR *className, const WCHAR *title);

/* Zarn's main thread. At start-up, after the marked windows are back: reads
   zarn.ini, trays the Start windows and watches the rest; at teardown. */
void RulesStart(void);
void RulesStop(void);

/* Reports from a watched thread. */
int  RulesWindowMinimized(HWND window);   /* 1 when a rule trayed it */
int  RulesWindowKept(HWND window);        /* minimized with Shift held */
void RulesWindowShown(HWND window);
void RulesWindowGone(HWND window);

#endif
