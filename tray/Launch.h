/* Launch a program and tray its main window ("/J"). */
#ifndef ZARN_LAUNCH_H
#define ZARN_LAUNCH_H
#include <windows.h>

/* Starts the command on a worker of its own and returns at once; the worker
   reports the program's main window with MSG_WINDOW_LAUNCHED. commandLine
   is used only during the call. */
void LaunchAndTray(const WCHAR *commandLine);
/* On MSG_WINDOW_LAUNCHED: 1 (once) for a window a worker reported from the
   program it started, 0 for any other. */
int  TakeLaunchedWindow(HWND window);

#endif
