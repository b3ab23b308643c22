/* The test-window program's class name and the requests a test can send it. */
#ifndef ZARN_TESTWIN_H
#define ZARN_TESTWIN_H
#include <windows.h>

#define TESTWIN_CLASS "ZarnTestWindow"

/* Requests, sent or posted to the main window. */
#define TW_SETICON    (WM_APP + 1)  /* wParam 0: own small icon, 1: small null, 2: big */
#define TW_HANG       (WM_APP + 2)  /* post it: the thread stops answering for lParam ms (0: for good) */
#define TW_SETTITLE   (WM_APP + 3)  /* wParam n: title "<base> n"; n 0: empty title */
#define TW_CHILDTITLE (WM_APP + 4)  /* wParam n: child's (or owned popup's, lParam 1) title */
#define TW_FOCUSOWNED (WM_APP + 5)  /* focus the edit box of the owned popup */
#define TW_SYSRESULT  (WM_APP + 6)  /* wParam: value WM_SYSCOMMAND SC_MINIMIZE answers (0: default handling) */
/* A foreign caller of ZarnDLL, for the tests that show it changes nothing
   for Zarn: the library is the one of /hookdll=PATH, or the one beside the
   program. */
#define TW_STARTHOOK  (WM_APP + 7)  /* wParam a thread (0: an idle thread of its own): StartHook(it, this
                                       window); answers the handle, 0 for none */
#define TW_ENDHOOK    (WM_APP + 8)  /* wParam a handle TW_STARTHOOK answered: EndHook; answers 1 when freed */
#define TW_REPORTS    (WM_APP + 9)  /* answers how many hook reports (icon, title, minimized, destroyed) came */
#define TW_LONGTITLE  (WM_APP + 20) /* wParam bytes of title; lParam 0: "xxx..", 1: double-byte "\x82\xa0" pairs,
                                       2: "a" then pairs (in code page 932, "a" and hiragana a) */

#endif
