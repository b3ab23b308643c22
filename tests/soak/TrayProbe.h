// Reads Wine's notification area from outside: the icons some window owns,
// with their ids, callback messages and tooltips, as the shell holds them.
#ifndef ZARN_TEST_TRAYPROBE_H
#define ZARN_TEST_TRAYPROBE_H
#include <windows.h>
#include <map>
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
// The same read, by icon id.
bool ReadShellIcons(HWND owner, std::map<int, ShellIcon> *icons, std::string *why = nullptr);
// The id of the icon of Zarn's (not its own, id 1) whose tooltip is tip;
// 0 when none has it, -1 when the notification area cannot be read.
int TrayIconIdOf(HWND zarn, const std::string &tip, std::string *why = nullptr);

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

// Stands in front of the notification area: the shell's call sends each
// request to the first top-level window of the tray's class it finds, so
// requests come here first. Each is written down, in order, and passed on
// to the real notification area, whose answer goes back. Its window runs on
// a thread of its own, so the test may wait in other calls meanwhile.
struct ShellRequest {
    DWORD message = 0;   // NIM_ADD, NIM_MODIFY, NIM_DELETE, ...
    HWND owner = nullptr;
    UINT id = 0;
    UINT flags = 0;
    BOOL answer = FALSE;   // the real notification area's
    LONGLONG at = 0;       // when it came, in QueryPerformanceCounter units
};

class ShellTap {
public:
    ShellTap();
    ~ShellTap();
    ShellTap(const ShellTap &) = delete;
    ShellTap &operator=(const ShellTap &) = delete;
    // False (why says what) unless a request of the test's own, made after
    // the tap was set up, came here and reached the real notification area.
    bool Ready(std::string *why);
    std::vector<ShellRequest> Requests(HWND owner);
    struct State;

private:
    State *state;
};

// True once everything posted to Zarn's window before the call has been
// handled: Zarn is asked to renew its own icon's image (the same picture),
// and the shell then holds a new copy of it.
bool FlushZarn(HWND zarn, DWORD timeoutMs);

#endif
