/* Launch a program and tray its main window ("/J"). */
#ifndef ZARN_LAUNCH_H
#define ZARN_LAUNCH_H
#include <windows.h>

/* Main thread: starts the command on a worker and waits until the program is
   ready for input (at most LAUNCH_READY_WAIT); commandLine is used only
   during the call. */
void LaunchAndTray(const WCHAR *commandLine);

#endif
