/*
 * How Zarn talks to its 32-bit hook helper (x86\ZarnHook.exe beside the
 * 64-bit zarn.exe, with the 32-bit ZarnDLL.DLL beside it). Zarn starts it
 * as "ZarnHook.exe <Zarn's process id> <Zarn's main window> <pipe>", all
 * decimal, where pipe is the helper's inherited end of a pipe whose other
 * end only Zarn holds. Orders come through that pipe alone, each a
 * HelperOrder answered by one DWORD, so no window message can forge one.
 * The helper ends when Zarn's process ends or Zarn closes the pipe, and its
 * hooks end with it. Its message-only window of class ZARN_HELPER_CLASS
 * only names it: it takes no orders.
 */
#ifndef ZARN_HOOKHELPER_H
#define ZARN_HOOKHELPER_H
#include <windows.h>

#define ZARN_HELPER_PATH  "x86\\ZarnHook.exe"   /* beside zarn.exe */
#define ZARN_HELPER_CLASS "ZarnHookHelper"

typedef struct HelperOrder {
    DWORD op;      /* HELPER_HOOK or HELPER_UNHOOK */
    DWORD value;
} HelperOrder;

#define HELPER_HOOK   1   /* value a thread; answers a random handle, 0 for none */
#define HELPER_UNHOOK 2   /* value a handle it answered; answers 1, 0 if unknown */

#endif
