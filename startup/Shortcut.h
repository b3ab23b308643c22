/*
 * Zarninst's shortcut files: one ShortcutInfo per shortcut, read and
 * written through the shell's link object, and the rewriting that makes a
 * shortcut start its program through Zarn ("zarn.exe /J \"command\"").
 * COM must be initialised (single-threaded apartment) on the calling thread.
 */
#ifndef ZARN_STARTUP_SHORTCUT_H
#define ZARN_STARTUP_SHORTCUT_H
#include <windows.h>
#include "ZStringW.h"

/* Every value read from a link is fetched into a buffer of this many UTF-16
   units. A value that fills it (1023 units or more) may have been cut, so a
   record holding one is never written back, and no longer value is ever
   written. */
#define SHORTCUT_FIELD_SIZE 1024

/* One shortcut file, its text in UTF-16 as the link holds it. The record
   owns its strings and its icon. */
struct ShortcutInfo {
    bool wrapped;               /* the target names zarn.exe */
    CStringW linkPath;          /* the path as the caller passed it */
    CStringW target;
    CStringW arguments;
    CStringW displayName;       /* file name without its last four characters */
    CStringW iconPath;          /* empty when the link names no icon */
    int iconIndex;
    HICON icon;                 /* the shell's large icon, or null */
    int imageIndex;             /* position in the dialog's image list */
    CStringW workingDirectory;
    bool cut;                   /* some value filled its buffer */

    ShortcutInfo();
    ~ShortcutInfo();
    ShortcutInfo(const ShortcutInfo &) = delete;
    ShortcutInfo &operator=(const ShortcutInfo &) = delete;
};

/* Reads the link into info; 1 when it loaded and its target names an
   ".exe" or ".com" file, else 0. */
int ReadShortcut(CStringW linkPath, ShortcutInfo *info);

/* Stores target, arguments, icon location and working directory into the
   existing link file; 1 when saved. Never creates a file. */
int WriteShortcut(CStringW linkPath, const ShortcutInfo *info);

/* Rewrites a plain shortcut to start through zarn.exe beside this program;
   1 when written. Refuses (0, nothing written) a wrapped shortcut, a record
   with a cut value, and a command whose wrapped text would not be read back
   whole or would not unwrap to the very same command. */
int WrapShortcut(ShortcutInfo *info);

/* Restores the plain shortcut from a wrapped one; 1 when written. Refuses
   a plain shortcut, a record with a cut value and an unreadable command. */
int UnwrapShortcut(ShortcutInfo *info);

#endif
