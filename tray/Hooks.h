/* The hook binding: which ZarnDLL hooks a window's thread. Windows of
   Zarn's own bitness are hooked by the library loaded here; on 64-bit
   Windows, 32-bit ones through the 32-bit helper, which Zarn starts when
   it first needs it. Callers keep the handle and never learn which. */
#ifndef ZARN_HOOKS_H
#define ZARN_HOOKS_H
#include <windows.h>

int  BindHookLibrary(void);          /* 1 bound, 0 missing library or exports */
void UnbindHookLibrary(void);        /* also ends the helper, if one runs */
HGLOBAL HookWindow(HWND window);     /* null when no hook could be installed */
void UnhookWindow(HGLOBAL hook);
/* Start-up holds the helper back (1) and lets it start (0), which hooks
   the 32-bit windows adopted meanwhile. */
void HoldHelperStarts(int hold);
/* The helper with this process id has ended (MSG_HELPER_ENDED): a new one
   hooks its windows again. Anything else is ignored. */
void RehookAfterHelper(DWORD pid);

#endif
