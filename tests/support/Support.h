/*
 * Helpers shared by the test programs: paths beside the test binary,
 * starting and ending processes, waiting while pumping messages, finding a
 * process's window, a sandbox folder with a real zarn.exe, and key presses.
 */
#ifndef ZARN_TEST_SUPPORT_H
#define ZARN_TEST_SUPPORT_H
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

/* Folder of the running test program (build/x64/bin), with a trailing '\'. */
std::string BinDir();
std::string BinPath(const char *file);
/* The x86 build's program folder (build\x86\bin beside build\x64\bin) with
   a trailing '\', for the x64 tests that run 32-bit programs; "" in the x86
   build. */
std::string X86BinDir();
/* A fresh empty folder under %TEMP%, removed by the caller (RemoveTree). */
std::string MakeTempDir(const char *tag);
void RemoveTree(const std::string &dir);
bool WriteTextFile(const std::string &path, const std::string &text);
std::string ReadTextFile(const std::string &path);

/* Pumps this thread's messages while waiting; true once pred holds. */
bool WaitUntil(const std::function<bool()> &pred, DWORD timeoutMs = 10000);
void PumpFor(DWORD ms);
/* As WaitUntil, but looks every millisecond: for timings. */
bool Poll(const std::function<bool()> &pred, DWORD timeoutMs = 10000);

/* Zarn's answer to "this window was minimized": 1 only for a window in its
   tray registry (which it then hides: ask only of windows that are hidden or
   should not be registered), 0 for any other, -1 when Zarn does not answer. */
LRESULT AskRegistered(HWND zarn, HWND w);

/* A started process; the destructor ends it if it still runs (a program
   left running under Wine keeps the test runner waiting). */
struct Process {
    PROCESS_INFORMATION pi{};
    Process() = default;
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;
    ~Process() { Kill(); }
    /* inherit: the new process inherits this one's inheritable handles. */
    bool Start(const std::string &commandLine, const char *dir = nullptr, bool inherit = false);
    bool Running() const;
    DWORD Wait(DWORD timeoutMs = 10000);   /* exit code, or STILL_ACTIVE */
    void Kill();
    DWORD Pid() const { return pi.dwProcessId; }
};

/* Ends a process not started through Process (by id, or by one of its windows). */
void KillProcessId(DWORD pid, UINT exitCode = 1);
void KillWindowProcess(HWND hwnd, UINT exitCode = 1);

/* First top-level window of that process (optionally of that class). */
HWND FindProcessWindow(DWORD pid, const char *className = nullptr, bool visibleOnly = false);
HWND WaitForProcessWindow(DWORD pid, const char *className = nullptr, DWORD timeoutMs = 10000);

/* The test-window program, started with options, and its main window. */
struct TestWindow {
    Process proc;
    HWND hwnd = nullptr;
    std::string log;   /* its message log file, when started with logging */
    bool Start(const std::string &options = "", bool withLog = false, bool noIcon = false);
    std::string Log() const { return ReadTextFile(log); }
};

/* A real zarn.exe in a fresh folder, with ZarnDLL.DLL and an optional INI,
   laid out as its zip unpacks: the x64 one with x86\ZarnHook.exe and the
   32-bit ZarnDLL.DLL, when the x86 build has made them. */
struct ZarnSandbox {
    std::string dir;
    Process proc;
    bool withHelper = true;   /* false: the x64 package without its x86 folder */
    ZarnSandbox();
    ~ZarnSandbox();
    bool WriteIni(const std::string &text);
    bool Start(const std::string &args = "", bool withDll = true);
    /* Starts the zarn.exe already there again (a trayed program may still
       hold the old ZarnDLL.DLL, which cannot be copied over then). */
    bool Restart(const std::string &args = "");
    HWND WaitWindow(DWORD timeoutMs = 10000);   /* its "ZarnCLASS2" window */
    /* Its window once its message loop runs (start-up work done); null when
       either does not come within timeoutMs. */
    HWND WaitRunning(DWORD timeoutMs = 10000);
    DWORD Close(DWORD timeoutMs = 10000);       /* WM_CLOSE, then the exit code */
    std::string Exe() const { return dir + "zarn.exe"; }
    bool HasHelper() const;   /* x86\ZarnHook.exe and its library are in place */
};

/* A Zarn window of some other process that is still around, if any. */
HWND FindZarnWindow();

/* Zarn holds its mutex from before its window exists until after its
   hotkeys are registered: once the window is there, a mutex that is gone
   or can be taken means the start-up is complete. */
bool WaitStartUpDone(DWORD timeoutMs = 10000);

/* A window's title (up to 255 bytes) and always-on-top state. */
std::string TitleOf(HWND w);
bool IsTopMost(HWND w);

/* Real key presses through SendInput: modifiers down, key, modifiers up. */
void PressKey(UINT modifiers, UINT vk);

/* A key with its modifiers; Zarn's default hotkeys. */
struct Keys {
    UINT mods, vk;
};
const Keys kMinimize{MOD_ALT, VK_F3};
const Keys kTrayIn{MOD_ALT | MOD_CONTROL, VK_F3};
const Keys kWinSelect{MOD_ALT, VK_F9};
const Keys kTopMost{MOD_ALT, VK_F2};

/* Brings a window to the foreground with its keyboard focus, as a click would. */
bool FocusWindow(HWND hwnd);

/* Waits until the X server, the wineserver and every program of this
   prefix but this one are at rest (all their threads asleep): whatever a
   focus change or a window appearing under the pointer set off has been
   handled by then. False (and said) when they cannot be found or do not
   come to rest. */
bool WaitQuiet(DWORD timeoutMs = 10000);

/* A hotkey press once everything is at rest (Wine drops a modifier that is
   held while a program lines its key state up with the X server's) and no
   modifier of an earlier key is held. False, and said, when a modifier was
   dropped all the same: then the key went out without it. */
bool PressHotkey(Keys k);

/* A hotkey press on a window: it is focused, and the key goes out once
   everything is at rest and the window still holds the focus (a window
   activated just before may take it back). False when it could not be
   focused (five tries, each said) or a modifier was dropped. */
bool PressHotkeyOn(HWND target, Keys k);

/* Hotkeys and reports are handled in the order they come: once a TopMost
   press on the focused window w shows, every earlier one is done. False
   when it does not show. */
bool FlushWithTopMost(HWND w);

/* A wrapped shortcut's arguments as Zarninst writes them: "/J", then in one
   pair of quotes the target (in escaped quotes when it holds a space) and
   the former arguments, their quotes escaped. Its length in UTF-16 units,
   and former arguments ending in tail that make it exactly n units long. */
size_t WrappedLength(const std::wstring &target, const std::wstring &arguments);
std::wstring ArgumentsFor(const std::wstring &target, size_t n, const std::wstring &tail = L"");

#endif
