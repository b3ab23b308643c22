// Reads Wine's notification area from outside: the icons some window owns,
// with their ids, callback messages and tooltips, as the shell holds them.
#ifndef ZARN_TEST_TRAYPROBE_H
#define ZARN_TEST_TRAYPROBE_H
#include <windows.h>
#include <string>
#include <vector>

struct ShellIcon {
    UINT id = 0;
    UINT callback = 0;
    HICON image = nullptr;   // the shell's own copy: a new handle after every image change
    std::string tip;         // in the ANSI code page
    std::wstring wtip;       // as the shell holds it
};

// False when no tray window is found or its icon records cannot be read
// (another Wine than the one these records were laid out for); why says what.
bool ReadShellIcons(HWND owner, std::vector<ShellIcon> *icons, std::string *why = nullptr);

// True once everything posted to Zarn's window before the call has been
// handled: Zarn is asked to renew its own icon's image (the same picture),
// and the shell then holds a new copy of it.
bool FlushZarn(HWND zarn, DWORD timeoutMs);

#endif
