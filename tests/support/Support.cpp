#include "Support.h"
#include <shellapi.h>
#include <map>
#include <stdio.h>
#include <string.h>
#include "testwin.h"
#include "ZarnMsg.h"

std::string BinDir()
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
    std::string s(path, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string BinPath(const char *file) { return BinDir() + file; }

std::string X86BinDir()
{
    if (sizeof(void *) != 8)
        return "";
    char full[MAX_PATH];   /* bin is build\x64\bin; the x86 build sits beside it */
    DWORD n = GetFullPathNameA((BinDir() + "..\\..\\x86\\bin\\").c_str(), sizeof full, full, NULL);
    return n && n < sizeof full ? std::string(full, n) : "";
}

std::string MakeTempDir(const char *tag)
{
    char base[MAX_PATH];
    GetTempPathA(sizeof base, base);
    static unsigned counter;
    for (;;) {
        char dir[MAX_PATH];
        snprintf(dir, sizeof dir, "%szarn-%s-%lu-%u\\", base, tag, GetCurrentProcessId(), counter++);
        if (CreateDirectoryA(dir, NULL))
            return dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return "";
    }
}

void RemoveTree(const std::string &dir)
{
    if (dir.empty())
        return;
    std::string from = dir;
    if (from.back() == '\\')
        from.pop_back();
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    SHFileOperationA(&op);
}

bool WriteTextFile(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    return fclose(f) == 0 && ok;
}

std::string ReadTextFile(const std::string &path)
{
    std::string s;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

void PumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

LRESULT AskRegistered(HWND zarn, HWND w)
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(zarn, MSG_WINDOW_MINIMIZED, (WPARAM)w, 0, SMTO_NORMAL, 10000, &result))
        return -1;
    return (LRESULT)result;
}

bool WaitUntil(const std::function<bool()> &pred, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (pred())
            return true;
        if (GetTickCount() - start >= timeoutMs)
            return pred();
        PumpFor(20);
    }
}

bool Poll(const std::function<bool()> &pred, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start >= timeoutMs)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(1);
    }
    return true;
}

bool Process::Start(const std::string &commandLine, const char *dir, bool inherit)
{
    Kill();
    STARTUPINFOA si{};
    si.cb = sizeof si;
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    // Wine's CreateProcess has failed at random once in many runs (a program
    // that exists and starts every other time): tried once more, and said.
    for (int attempt = 0; attempt < 2; attempt++) {
        if (CreateProcessA(NULL, cmd.data(), NULL, NULL, inherit, 0, NULL, dir, &si, &pi))
            return true;
        printf("Process::Start: CreateProcess failed (error %lu)%s: %s\n", GetLastError(),
               attempt ? "" : ", trying once more", commandLine.c_str());
        fflush(stdout);
    }
    pi = PROCESS_INFORMATION{};
    return false;
}

bool Process::Running() const
{
    return pi.hProcess && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT;
}

DWORD Process::Wait(DWORD timeoutMs)
{
    if (!pi.hProcess)
        return (DWORD)-1;
    DWORD start = GetTickCount();
    while (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        if (GetTickCount() - start >= timeoutMs)
            return STILL_ACTIVE;
        PumpFor(10);   /* the process may be sending to our windows */
    }
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi.hProcess, &code);
    return code;
}

void Process::Kill()
{
    if (!pi.hProcess)
        return;
    if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    pi = PROCESS_INFORMATION{};
}

void KillProcessId(DWORD pid, UINT exitCode)
{
    HANDLE h = pid ? OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid) : NULL;
    if (!h)
        return;
    TerminateProcess(h, exitCode);
    WaitForSingleObject(h, 5000);
    CloseHandle(h);
}

void KillWindowProcess(HWND hwnd, UINT exitCode)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    KillProcessId(pid, exitCode);
}

struct FindArgs {
    DWORD pid;
    const char *cls;
    bool visibleOnly;
    HWND found;
};

static BOOL CALLBACK FindProc(HWND hwnd, LPARAM lp)
{
    FindArgs *a = (FindArgs *)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != a->pid)
        return TRUE;
    if (a->visibleOnly && !IsWindowVisible(hwnd))
        return TRUE;
    if (a->cls) {
        char cls[256];
        if (!GetClassNameA(hwnd, cls, sizeof cls) || lstrcmpiA(cls, a->cls) != 0)
            return TRUE;
    }
    a->found = hwnd;
    return FALSE;
}

HWND FindProcessWindow(DWORD pid, const char *className, bool visibleOnly)
{
    FindArgs a{pid, className, visibleOnly, nullptr};
    EnumWindows(FindProc, (LPARAM)&a);
    return a.found;
}

HWND WaitForProcessWindow(DWORD pid, const char *className, DWORD timeoutMs)
{
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindProcessWindow(pid, className)) != nullptr; }, timeoutMs);
    return found;
}

bool TestWindow::Start(const std::string &options, bool withLog, bool noIcon)
{
    std::string cmd = "\"" + BinPath(noIcon ? "testwin_noicon.exe" : "testwin.exe") + "\" " + options;
    if (withLog) {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        static unsigned counter;
        char name[MAX_PATH];
        snprintf(name, sizeof name, "%stestwin-%lu-%u.log", base, GetCurrentProcessId(), counter++);
        log = name;
        DeleteFileA(log.c_str());
        cmd += " \"/log=" + log + "\"";
    }
    if (!proc.Start(cmd))
        return false;
    hwnd = WaitForProcessWindow(proc.Pid(), TESTWIN_CLASS, 30000);   /* slow on a loaded machine */
    if (hwnd && withLog)   /* the window exists once "ready" is logged */
        WaitUntil([&] { return Log().find("ready") != std::string::npos; }, 5000);
    return hwnd != nullptr;
}

static bool CopyBeside(const std::string &dir, const char *file)
{
    return CopyFileA(BinPath(file).c_str(), (dir + file).c_str(), FALSE) != 0;
}

ZarnSandbox::ZarnSandbox() : dir(MakeTempDir("sandbox")) {}

ZarnSandbox::~ZarnSandbox()
{
    if (proc.Running())
        Close(5000);
    proc.Kill();
    RemoveTree(dir);
}

bool ZarnSandbox::WriteIni(const std::string &text) { return WriteTextFile(dir + "zarn.ini", text); }

bool ZarnSandbox::Start(const std::string &args, bool withDll)
{
    if (!CopyBeside(dir, "zarn.exe"))
        return false;
    if (withDll && !CopyBeside(dir, "ZarnDLL.DLL"))
        return false;
    std::string x86 = X86BinDir();
    if (withDll && withHelper && !x86.empty() && CreateDirectoryA((dir + "x86").c_str(), NULL)) {
        CopyFileA((x86 + "ZarnHook.exe").c_str(), (dir + "x86\\ZarnHook.exe").c_str(), FALSE);
        CopyFileA((x86 + "ZarnDLL.DLL").c_str(), (dir + "x86\\ZarnDLL.DLL").c_str(), FALSE);
    }
    return proc.Start("\"" + Exe() + "\"" + (args.empty() ? "" : " " + args), dir.c_str());
}

bool ZarnSandbox::HasHelper() const
{
    return GetFileAttributesA((dir + "x86\\ZarnHook.exe").c_str()) != INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesA((dir + "x86\\ZarnDLL.DLL").c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ZarnSandbox::Restart(const std::string &args)
{
    return proc.Start("\"" + Exe() + "\"" + (args.empty() ? "" : " " + args), dir.c_str());
}

HWND ZarnSandbox::WaitWindow(DWORD timeoutMs)
{
    return WaitForProcessWindow(proc.Pid(), "ZarnCLASS2", timeoutMs);
}

HWND ZarnSandbox::WaitRunning(DWORD timeoutMs)
{
    HWND w = WaitWindow(timeoutMs);
    if (!w || !WaitUntil([&] { return WaitForInputIdle(proc.pi.hProcess, 0) == 0; }, timeoutMs))
        return nullptr;
    return w;
}

DWORD ZarnSandbox::Close(DWORD timeoutMs)
{
    HWND w = FindProcessWindow(proc.Pid(), "ZarnCLASS2");
    if (w)
        PostMessageA(w, WM_CLOSE, 0, 0);
    return proc.Wait(timeoutMs);
}

HWND FindZarnWindow() { return FindWindowA("ZarnCLASS2", NULL); }

bool WaitStartUpDone(DWORD timeoutMs)
{
    HANDLE mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, ZARN_MUTEX_NAME);
    if (!mutex)
        return true;
    DWORD r = WaitForSingleObject(mutex, timeoutMs);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED)
        ReleaseMutex(mutex);
    CloseHandle(mutex);
    return r == WAIT_OBJECT_0;
}

std::string TitleOf(HWND w)
{
    char t[256] = "";
    GetWindowTextA(w, t, sizeof t);
    return t;
}

bool IsTopMost(HWND w) { return (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

/* Hotkey modifiers, the keys that make them, and their names. */
static const struct {
    UINT mod, vk;
    const char *name;
} kModifiers[4] = {{MOD_CONTROL, VK_CONTROL, "Ctrl"}, {MOD_ALT, VK_MENU, "Alt"}, {MOD_SHIFT, VK_SHIFT, "Shift"},
                   {MOD_WIN, VK_LWIN, "Win"}};

/* Appends to in[n] the modifiers then the key going down, or the key then
   the modifiers (in reverse) going up; answers the new count. */
static int AddKeyStrokes(INPUT *in, int n, UINT modifiers, UINT vk, bool up)
{
    auto key = [&](UINT v) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = (WORD)v;
        i.ki.wScan = (WORD)MapVirtualKeyA(v, MAPVK_VK_TO_VSC);
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        in[n++] = i;
    };
    if (up)
        key(vk);
    for (int j = 0; j < 4; j++) {
        int m = up ? 3 - j : j;
        if (modifiers & kModifiers[m].mod)
            key(kModifiers[m].vk);
    }
    if (!up)
        key(vk);
    return n;
}

void PressKey(UINT modifiers, UINT vk)
{
    INPUT in[10];
    int n = AddKeyStrokes(in, 0, modifiers, vk, false);
    n = AddKeyStrokes(in, n, modifiers, vk, true);
    SendInput(n, in, sizeof(INPUT));
    PumpFor(50);
}

bool FocusWindow(HWND hwnd)
{
    DWORD self = GetCurrentThreadId();
    DWORD other = GetWindowThreadProcessId(hwnd, NULL);
    AttachThreadInput(self, other, TRUE);
    SetForegroundWindow(hwnd);
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    AttachThreadInput(self, other, FALSE);
    return WaitUntil([&] { return GetForegroundWindow() == hwnd; }, 3000);
}

/* ---- Waiting until the window system has caught up --------------------
   Under Wine a key's modifiers live in the desktop's key state, and every
   program lines that state up with the X server's (where no key is ever
   down) when one of its windows gets the X focus or the pointer: a
   modifier that SendInput holds at that moment is dropped. Such a line-up
   runs whenever the program gets round to the X event, so a hotkey goes out
   only once the display server, the wineserver and every program of this
   prefix have nothing left to do: every thread of theirs asleep, read in
   the order events travel (X server, wineserver, programs). */

static std::string EnvValue(const char *name)
{
    char v[MAX_PATH];
    DWORD n = GetEnvironmentVariableA(name, v, sizeof v);
    return n && n < sizeof v ? std::string(v, n) : "";
}

static std::string ProcText(const std::string &pid, const char *file)
{
    return ReadTextFile("Z:\\proc\\" + pid + "\\" + file);
}

/* The NUL-separated strings of /proc/<pid>/cmdline or environ. */
static std::vector<std::string> Split0(const std::string &s)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < s.size();) {
        size_t end = s.find('\0', at);
        if (end == std::string::npos)
            end = s.size();
        out.push_back(s.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

static void OpenThreadStats(const std::string &pid, std::vector<HANDLE> *out)
{
    std::string dir = "Z:\\proc\\" + pid + "\\task\\";
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((dir + "*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (fd.cFileName[0] < '0' || fd.cFileName[0] > '9')
            continue;
        HANDLE h = CreateFileA((dir + fd.cFileName + "\\stat").c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL, OPEN_EXISTING, 0, NULL);
        if (h != INVALID_HANDLE_VALUE)
            out->push_back(h);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
}

/* What a process of /proc is to the rest: 0 none of ours, 1 the X server
   of our display, 2 the wineserver of our prefix, 3 a program of our prefix
   (not this one). Kept by process id: read once per process. */
static int KindOf(const std::string &pid, const std::string &display, const std::string &prefix,
                  const std::string &self)
{
    static std::map<std::string, int> known;
    auto at = known.find(pid);
    if (at != known.end())
        return at->second;
    int kind = 0;
    std::vector<std::string> argv = Split0(ProcText(pid, "cmdline"));
    if (argv.empty())
        return 0;   /* gone, or a kernel thread: asked again next time */
    std::string file = argv[0].substr(argv[0].find_last_of("/\\") + 1);
    bool exe = file.size() > 4 && lstrcmpiA(file.c_str() + file.size() - 4, ".exe") == 0;
    bool wineserver = file.compare(0, 10, "wineserver") == 0;
    if (file == "Xvfb" && argv.size() > 1 && argv[1] == display)
        kind = 1;
    else if ((exe && lstrcmpiA(file.c_str(), self.c_str()) != 0) || wineserver)
        for (const std::string &e : Split0(ProcText(pid, "environ")))
            if (e == "WINEPREFIX=" + prefix) {
                kind = wineserver ? 2 : 3;
                break;
            }
    known[pid] = kind;
    return kind;
}

/* The stat files of every thread to watch, in the order events travel;
   empty when they cannot be found (no /proc, no X server of ours). */
static std::vector<HANDLE> OpenWatchedThreads()
{
    std::vector<HANDLE> out;
    std::string display = EnvValue("DISPLAY"), prefix = EnvValue("WINEPREFIX");
    /* This program, named in /proc by its command's first word (a Linux
       path when ctest started it): known by its file name. */
    char path[MAX_PATH];
    DWORD pathLen = GetModuleFileNameA(NULL, path, sizeof path);
    if (display.empty() || prefix.empty() || !pathLen || pathLen >= sizeof path)
        return out;
    std::string self = path;
    self = self.substr(self.find_last_of('\\') + 1);
    std::vector<std::string> groups[4];
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &fd);
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        std::string pid = fd.cFileName;
        if (pid[0] >= '0' && pid[0] <= '9')
            groups[KindOf(pid, display, prefix, self)].push_back(pid);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    if (groups[1].empty() || groups[2].empty())
        return out;
    for (int kind = 1; kind <= 3; kind++)
        for (const std::string &pid : groups[kind])
            OpenThreadStats(pid, &out);
    return out;
}

/* True when no watched thread runs or waits to run (read from the start of
   each stat file again: /proc makes it anew on every read, and a read of a
   file already open asks nothing of the wineserver). */
static bool AllAsleep(const std::vector<HANDLE> &threads)
{
    for (HANDLE h : threads) {
        char buf[512];
        DWORD n = 0;
        OVERLAPPED at{};
        if (!ReadFile(h, buf, sizeof buf - 1, &n, &at) || !n)
            continue;   /* the thread has ended */
        buf[n] = 0;
        const char *close = strrchr(buf, ')');
        if (close && close[1] == ' ' && (close[2] == 'R' || close[2] == 'D'))
            return false;
    }
    return true;
}

bool WaitQuiet(DWORD timeoutMs)
{
    std::vector<HANDLE> threads = OpenWatchedThreads();
    if (threads.empty()) {
        fprintf(stderr, "WaitQuiet: the X server or the wineserver of this prefix is not in /proc\n");
        return false;
    }
    /* Between the reads this thread only sleeps: a message pumped here would
       be a request that keeps the wineserver busy itself. */
    DWORD start = GetTickCount();
    bool ok;
    while (!(ok = AllAsleep(threads)) && GetTickCount() - start < timeoutMs)
        Sleep(2);
    for (HANDLE h : threads)
        CloseHandle(h);
    PumpFor(0);   /* this thread's own share of the X events */
    if (!ok)
        fprintf(stderr, "WaitQuiet: the programs of this prefix did not come to rest in %lu ms\n", timeoutMs);
    return ok;
}

/* The modifiers and the key go down; the modifiers must still be down once
   the key is (nothing but a line-up sets one down again, so the hotkey saw
   them); then all keys up. False, and said, when one was dropped. */
static bool PressWhole(Keys k)
{
    INPUT in[5];
    SendInput(AddKeyStrokes(in, 0, k.mods, k.vk, false), in, sizeof(INPUT));
    std::string dropped;
    for (auto &m : kModifiers)
        if ((k.mods & m.mod) && !(GetAsyncKeyState((int)m.vk) & 0x8000))
            dropped += std::string(dropped.empty() ? "" : "+") + m.name;
    SendInput(AddKeyStrokes(in, 0, k.mods, k.vk, true), in, sizeof(INPUT));
    PumpFor(50);
    if (!dropped.empty())
        fprintf(stderr, "PressHotkey: %s was dropped before the key went down\n", dropped.c_str());
    return dropped.empty();
}

static bool NoModifierHeld()
{
    for (int vk : {VK_CONTROL, VK_MENU, VK_SHIFT, VK_LWIN, VK_RWIN})
        if (GetAsyncKeyState(vk) & 0x8000)
            return false;
    return true;
}

bool PressHotkey(Keys k)
{
    if (!WaitQuiet() || !WaitUntil(NoModifierHeld, 3000))
        return false;
    return PressWhole(k);
}

/* The target is the foreground window, active and holding the focus in its
   own thread, which tracks no menu and no move or size loop. */
static bool HoldsFocus(HWND target)
{
    if (GetForegroundWindow() != target)
        return false;
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(target, NULL), &gi))
        return false;
    const DWORD modal = GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE | GUI_INMOVESIZE;
    return gi.hwndActive == target && (gi.hwndFocus == target || IsChild(target, gi.hwndFocus)) &&
           !(gi.flags & modal);
}

bool PressHotkeyOn(HWND target, Keys k)
{
    for (int attempt = 0; attempt < 5; attempt++) {
        if (!FocusWindow(target))
            continue;
        /* Once everything is at rest nothing moves the focus any more: a
           window that took it back has done so by then. */
        if (!WaitQuiet() || !HoldsFocus(target) || !WaitUntil(NoModifierHeld, 3000)) {
            fprintf(stderr, "PressHotkeyOn: try %d lost the focus; the foreground is %p, not %p\n", attempt + 1,
                    (void *)GetForegroundWindow(), (void *)target);
            continue;
        }
        return PressWhole(k);
    }
    return false;
}

bool FlushWithTopMost(HWND w)
{
    bool was = IsTopMost(w);
    return PressHotkey(kTopMost) && WaitUntil([&] { return IsTopMost(w) != was; });
}

size_t WrappedLength(const std::wstring &target, const std::wstring &arguments)
{
    bool quoted = target.find(L' ') != std::wstring::npos;
    std::wstring w = L"/J \"" + (quoted ? L"\\\"" + target + L"\\\"" : target) + L" " + arguments + L"\"";
    for (wchar_t c : arguments)
        if (c == L'"')
            w += L'\\';
    return w.size();
}

std::wstring ArgumentsFor(const std::wstring &target, size_t n, const std::wstring &tail)
{
    return std::wstring(n - WrappedLength(target, tail), L'a') + tail;
}
