/* Zarn's entry, single instance and shutdown; the process-wide values. */
#ifndef ZARN_MAIN_H
#define ZARN_MAIN_H
#include <windows.h>

/* The start mode of an argument vector: "/J" or "/O" and a command. */
int  StartModeOf(int argc, WCHAR *const *argv);
HWND GetMainWindow(void);
HICON GetSmallIcon(void);
UINT GetTaskbarCreatedMessage(void);
/* The start command block posted at start-up, handed over once if lParam
   is that block; null for anything else. */
WCHAR *TakeStartCommand(LPARAM lParam);

/* The start-up steps, apart so that tests can run Zarn's window in-process. */
HWND CreateMainWindow(HINSTANCE instance, int *exitCode);
void RegisterTaskbarCreated(void);
void TearDownZarn(HWND window);
int  ZarnMain(HINSTANCE instance);

#endif
