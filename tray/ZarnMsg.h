/*
 * Zarn's private window messages, WM_COPYDATA kinds and menu commands.
 * Shared with ZarnDLL, which posts some of these from other processes,
 * so the numbers are fixed for good.
 */
#ifndef ZARN_MSG_H
#define ZARN_MSG_H

#define MSG_TRAY_MAIN         2025   /* shell callback for Zarn's own icon */
#define MSG_TRAY_WINDOW       2026   /* shell callback for a trayed window's icon */
#define MSG_ICON_CHANGED      2027   /* hook: wParam window, lParam new small icon */
#define MSG_WINDOW_DESTROYED  2029   /* hook: wParam window */
#define MSG_WINDOW_MINIMIZED  2031   /* hook: wParam window */
#define MSG_WINDOW_LAUNCHED   2034   /* launch worker: wParam main window of the program */
#define MSG_IS_MANAGED        2035   /* GetMsgProc asks before turning close into minimize */
#define MSG_WINDOW_SHOWN      2036   /* hook: wParam a window whose thread may show a new window */
#define MSG_WINDOW_KEPT       2037   /* hook: wParam window minimized with Shift held (instead of 2031) */
#define MSG_READD_ICONS       2038   /* posted to itself: the icons re-added after "TaskbarCreated" */
#define MSG_HELPER_ENDED      2039   /* posted to itself: wParam the process id of a hook helper that ended */
#define MSG_START_COMMAND     3024   /* posted to itself: wParam mode, lParam heap block */

#define COPYDATA_LAUNCH  1
#define COPYDATA_OPEN    2
#define COPYDATA_TITLE  10
/* A second Zarn's "/J" command in UTF-16, zero included; Zarn answers it
   with COPYDATA_HANDLED, so a sender that gets another answer (an earlier
   Zarn) can fall back to COPYDATA_LAUNCH. */
#define COPYDATA_LAUNCH_WIDE 11
#define COPYDATA_HANDLED     0x5A4C
/* How long (ms) a second start waits for the running Zarn to take it. */
#define HANDOVER_TIMEOUT     5000

/* A title report carries at most what a tooltip shows (64 bytes with the
   zero), and the hook waits at most this long (ms) for Zarn to take it. */
#define TITLE_REPORT_MAX      63
#define TITLE_REPORT_TIMEOUT  500

#define START_NONE    0
#define START_LAUNCH  1
#define START_OPEN    2

#define IDM_CLOSE_ZARN   40001
#define IDM_RESTORE      40002
#define IDM_CLOSE_WINDOW 40003
#define IDM_UNTRAY       40004
#define IDM_MINIMIZE     40005
#define IDM_TOPMOST      40006
#define IDM_WINDOW_BASE  50000   /* 50000 + tray id; 50000 alone is "(none)" */
#define IDM_PICKER_BASE  51000   /* 51000 - picker id (ids are negative) */

#define ZARN_MUTEX_NAME  "ZarnOBJECT2"
#define ZARN_CLASS_NAME  "ZarnCLASS2"
#define ZARN_WINDOW_NAME "Zarn"
#define ZARN_DLL_NAME    "ZarnDLL.DLL"

#define IDI_ZARN  101
#define IDR_TRAYMENU 102

#endif
