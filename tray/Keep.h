/* No trayed window is ever lost: each carries Zarn's mark while it is
   registered, so that a new Zarn takes it back after a crash, and the end of
   its program is waited for, so that its icon goes with it. */
#ifndef ZARN_KEEP_H
#define ZARN_KEEP_H
#include <windows.h>

/* The window property that marks a trayed window, the same in both builds. */
#define ZARN_MARK "ZarnTrayedWindow"

/* Waits for a process to end (the handle needs SYNCHRONIZE and stays the
   caller's), then posts msg with wParam and lParam to Zarn's main window,
   once. Returns the watch's id, 0 if refused. Main thread only. */
int  WatchProcess(HANDLE process, UINT msg, WPARAM wParam, LPARAM lParam);
/* Ends a watch; its message may still arrive if the process ended just now. */
void UnwatchProcess(int id);

void KeepTrayedWindow(HWND window);     /* mark it and watch its process */
void ReleaseTrayedWindow(HWND window);  /* unmark it and stop watching */
void UnmarkWindow(HWND window);         /* only the mark, at exit */
void ReleaseAllWatches(void);           /* at teardown */
/* At start-up: takes back every top-level window with the mark, as it is
   (hidden or shown); one that cannot be taken back is shown. Returns how
   many were taken back. */
int  TakeBackMarkedWindows(void);
/* A destruction report (or the end of a program): drops the window's
   record only when the window is gone or going. */
void CheckWindowGone(HWND window);

#endif
