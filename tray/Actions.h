/* What Zarn does to other programs' top-level windows, and hotkey dispatch. */
#ifndef ZARN_ACTIONS_H
#define ZARN_ACTIONS_H
#include <windows.h>

/* How long (ms) another program has to answer a question of Zarn's. */
#define ANSWER_TIMEOUT 500

/* The one rule: Zarn's own window is never the object of an action, a
   hotkey or a report; its record leaves only by Zarn's exit path. */
int  IsZarnWindow(HWND window);

/* Shows the window (and brings it to the front); with removeFromTray its
   record, icon, hook and mark go once the shows are queued. */
void RestoreWindow(HWND window, int removeFromTray);
/* Queues the shows that give a window back, without activating it. */
void GiveBackWindow(HWND window);
/* Handles confirmations until every change Zarn queued to other programs'
   windows has been carried out, at most timeout ms. */
void WaitForPendingChanges(DWORD timeout);
/* While every window is given back, no report hides one again. */
void StopHiding(int stop);
void TrayRestoreByIdAny(int id, int removeFromTray);
int  HideTrayedWindow(HWND window);
int  TrayInWindow(HWND window);
/* Record, hook and icon for a window as traying makes them, leaving the
   window as it is: its id, or 0 if refused. */
int  TrayAdoptWindow(HWND window);
/* The one test of an ordinary top-level window (picker, launch, rules). */
int  IsOrdinaryWindow(HWND window);
/* A restore of the window is under way: its minimize reports are stale. */
int  IsBeingRestored(HWND window);
void ToggleTopMost(HWND window);
HWND FindFocusedTopLevelWindow(void);
int  RunHotkeyAction(HWND window, int id);
void MinimizeWindow(HWND window);     /* the per-window menu's minimize */
void CloseOtherWindow(HWND window);   /* the per-window menu's close */

/* Around Zarn's menus, which take the foreground to Zarn's hidden window. */
void NoteForegroundBeforeMenu(void);
void GiveBackForeground(void);

#endif
