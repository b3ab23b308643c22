/* The tray registry: every window that owns a notification icon, Zarn's own
   (id 1) and the trayed windows (2..254), newest first, under one lock. */
#ifndef ZARN_REGISTRY_H
#define ZARN_REGISTRY_H
#include <windows.h>

#define TRAY_FIRST_ID 1
#define TRAY_LAST_ID  254
#define TRAY_TIP_SIZE 64   /* wide units of a tooltip, zero included */

typedef struct TrayEntry {
    int id;
    HWND window;
    HGLOBAL hook;
    struct TrayEntry *next;
} TrayEntry;

void TrayRegistryInit(void);
void TrayRegistryFree(void);
/* One lock, re-entrant (see TrayReAddAll), over the records and the
   picker's list, which shares their layout. */
void TrayLock(void);
void TrayUnlock(void);
/* The records, newest first, and their number (Zarn's own included): for
   walks between TrayLock and TrayUnlock. */
const TrayEntry *TrayListHead(void);
int  TrayListCount(void);

int  TrayAddIcon(HWND owner, HWND window, HICON icon, const WCHAR *text);
/* TrayAddIcon in steps, for a window hidden in between. */
int  TrayAddRecord(HWND window);
void TrayHookRecord(HWND window);
int  TrayShowRecordIcon(HWND owner, int id, HICON icon, const WCHAR *text);
int  TrayFindId(HWND window);
int  TrayIsHooked(HWND window);   /* 1 when its record holds a hook */
HWND TrayFindWindow(int id);
HWND TrayFindWindowAny(int id);
void TrayRemoveWindow(HWND window);
void TrayRestoreById(int id, int removeFromTray);
void TrayRestoreAll(void);   /* every trayed window shown and dropped */
void TraySetIcon(HWND window, HICON icon);
void TraySetTip(HWND window, const WCHAR *text);
/* A title report in the ANSI code page: shown at once, then the window's
   own wide title once it holds it (TrayRenewTips, on TIP_RENEW_TIMER). */
void TrayReportTitle(HWND window, const char *text);
void TrayRenewTips(void);
void TrayReAddAll(void);
/* On "TaskbarCreated": one re-add, on MSG_READD_ICONS, for a whole burst. */
void TrayReAddSoon(void);
void TrayReAddPosted(void);   /* on MSG_READD_ICONS */
HICON GetWindowSmallIcon(HWND window);

#define TIP_RENEW_TIMER    0x5A54   /* main window timer of the title re-reads */
#define TIP_RENEW_INTERVAL 100   /* ms between them */
#define GIVE_BACK_WAIT     3000  /* ms the exit waits for the windows it gives back */

#endif
