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

// The icons owner has in the notification area. False (why says what) when
// the read cannot be trusted to have seen them: no icon window at all, this
// process's TrayWitness not among them, owner a running Zarn whose own icon
// (id 1) is not among them, or records that cannot be read (another Wine
// than the one these records were laid out for). An empty list is an answer
// only from a probe that has just seen an icon it knows must be there.
bool ReadShellIcons(HWND owner, std::vector<ShellIcon> *icons, std::string *why = nullptr);

// An icon of the test's own, kept while it lives: a read that does not see
// it is a failure, so "no icon of Zarn's" can be asserted even when no Zarn
// runs. One at a time per process.
struct TrayWitness {
    HWND owner = nullptr;
    TrayWitness();
    ~TrayWitness();
    TrayWitness(const TrayWitness &) = delete;
    TrayWitness &operator=(const TrayWitness &) = delete;
    bool Shown() const { return owner != nullptr; }
};

// True once everything posted to Zarn's window before the call has been
// handled: Zarn is asked to renew its own icon's image (the same picture),
// and the shell then holds a new copy of it.
bool FlushZarn(HWND zarn, DWORD timeoutMs);

#endif
