/*
 * How Zarn talks to its 32-bit hook helper (x86\ZarnHook.exe beside the
 * 64-bit zarn.exe, with the 32-bit ZarnDLL.DLL beside it). Zarn starts it
 * as "ZarnHook.exe <Zarn's process id> <Zarn's main window>", both decimal;
 * the helper makes one message-only window of class ZARN_HELPER_CLASS and
 * ends when Zarn's process ends. The hooks it installs report straight to
 * Zarn's window and end with the helper.
 */
#ifndef ZARN_HOOKHELPER_H
#define ZARN_HOOKHELPER_H

#define ZARN_HELPER_PATH  "x86\\ZarnHook.exe"   /* beside zarn.exe */
#define ZARN_HELPER_CLASS "ZarnHookHelper"

/* Sent to the helper's window. */
#define HELPER_START_HOOK (WM_APP + 1)   /* wParam thread id; answers a hook handle, 0 for none */
#define HELPER_END_HOOK   (WM_APP + 2)   /* wParam a handle it answered; answers 1, 0 if unknown */

#endif
