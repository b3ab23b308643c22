/*
 * Passes every notification-area call straight to Shell_NotifyIconW.
 */
#include "Notify.h"

BOOL NotifyShell(DWORD message, NOTIFYICONDATAW *data)
{
    return Shell_NotifyIconW(message, data);
}
