/* What Zarn does to other programs' top-level windows, and hotkey dispatch. */
#ifndef ZARN_ACTIONS_H
#define ZARN_ACTIONS_H
#include <windows.h>

/* The one rule: Zarn's own window is never the object of an action, a
   hotkey or a report; its record leaves only by Zarn's exit path. */
int  IsZarnWindow(HWND window);

void RestoreWindow(HWND window, int removeFromTray);
void TrayRestoreByIdAny(int id, int removeFromTray);
int  HideTrayedWindow(HWND window);
int  TrayInWindow(HWND window);
/* Record, hook and icon for a window as traying makes them, leaving the
   window as it is: its id, or 0 if refused. */
int  TrayAdoptWindow(HWND window);
int  HasSystemMenu(HWND window);
void ToggleTopMost(HWND window);
HWND FindFocusedTopLevelWindow(void);
int  RunHotkeyAction(HWND window, int id);
void MinimizeWindow(HWND window);     /* the per-window menu's minimize */
void CloseOtherWindow(HWND window);   /* the per-window menu's close */

/* Around Zarn's menus, which take the foreground to Zarn's hidden window. */
void NoteForegroundBeforeMenu(void);
void GiveBackForeground(void);

#endif
