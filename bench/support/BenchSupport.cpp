/*
 * Shared helpers for the benchmarks. They read the performance counter for timing, summarise lists
 * of run times, send synthetic key presses and pump messages for a short while. Another group
 * reads Linux /proc through the Z: drive: it finds a process by its command line, reads its
 * processor time and reads each of its threads' wake-up counts. Take LinuxThreads once before a
 * step and once after it, then hand both lists to PrintThreadWakeups, which matches the threads by
 * id.
 */
#include "BenchSupport.h"
#include <stdio.h>
#include <stdlib.h>
#include <algorithm>
#include "Support.h"

LARGE_INTEGER Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t;
}

// Converts counter ticks to milliseconds: 2,500,000 ticks at 10 MHz gives 250 ms.
double Ms(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return (to.QuadPart - from.QuadPart) * 1000.0 / f.QuadPart;
}

// Takes the vector by value, so sorting leaves the caller's order alone. For an even count it
// returns the upper of the two middle values, and 0 when there are none.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Longest(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void PrintTimes(const char *what, const std::vector<double> &v)
{
    if (v.empty()) {
        printf("%-34s no runs\n", what);
        return;
    }
    printf("%-34s median %8.2f ms  min %8.2f  max %8.2f  (%zu runs)\n", what, Median(v),
           *std::min_element(v.begin(), v.end()), Longest(v), v.size());
}

// Presses Control then Alt, then the key down and up, then releases the modifiers in reverse
// order. At most six of the eight slots are used.
void SendKeys(UINT modifiers, UINT vk)
{
    INPUT in[8] = {};
    int n = 0;
    auto key = [&](UINT v, bool up) {
        in[n].type = INPUT_KEYBOARD;
        in[n].ki.wVk = (WORD)v;
        in[n].ki.wScan = (WORD)MapVirtualKeyA(v, MAPVK_VK_TO_VSC);
        in[n].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        n++;
    };
    if (modifiers & MOD_CONTROL) key(VK_CONTROL, false);
    if (modifiers & MOD_ALT) key(VK_MENU, false);
    key(vk, false);
    key(vk, true);
    if (modifiers & MOD_ALT) key(VK_MENU, true);
    if (modifiers & MOD_CONTROL) key(VK_CONTROL, true);
    SendInput(n, in, sizeof(INPUT));
}

// Pumps this thread's messages for about 150 ms in 5 ms sleeps, so that messages sent to it are
// answered while it waits.
void Settle()
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 150) {
        MSG msg;
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(5);
    }
}

unsigned LinuxPidOf(const std::string &exePath)
{
    // Given C:\a\bench\zarn.exe, want is zarn.exe and folder is bench. A process matches when its
    // cmdline contains both strings, and the first match ends the search.
    std::string want = exePath.substr(exePath.find_last_of('\\') + 1);
    std::string folder = exePath.substr(0, exePath.size() - want.size());
    if (folder.size() > 1)
        folder = folder.substr(0, folder.size() - 1);
    folder = folder.substr(folder.find_last_of('\\') + 1);
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA("Z:\\proc\\*", &fd);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    unsigned found = 0;
    do {
        char *end;
        unsigned long pid = strtoul(fd.cFileName, &end, 10);
        // Only all-digit names are process directories.
        if (!pid || *end)
            continue;
        std::string cmd = ReadTextFile("Z:\\proc\\" + std::string(fd.cFileName) + "\\cmdline");
        if (cmd.find(want) != std::string::npos && cmd.find(folder) != std::string::npos)
            found = (unsigned)pid;
    } while (!found && FindNextFileA(find, &fd));
    FindClose(find);
    return found;
}

double LinuxCpuMs(unsigned pid)
{
    std::string stat = ReadTextFile("Z:\\proc\\" + std::to_string(pid) + "\\stat");
    size_t at = stat.rfind(')');   // the name in parentheses may hold spaces
    unsigned long long utime = 0, stime = 0;
    // After the name: state, fields 4 to 13, then utime (14) and stime (15).
    if (!pid || at == std::string::npos ||
        sscanf(stat.c_str() + at + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
               &stime) != 2)
        return -1;
    // Worked example: utime 30 plus stime 12 gives 420 ms.
    return (utime + stime) * 10.0;   // clock ticks of 1/100 s
}

// Builds one entry per thread directory. The name comes from comm with line ends stripped, runs
// from the third field of schedstat, and voluntary switches from status.
std::vector<LinuxThread> LinuxThreads(unsigned pid)
{
    std::vector<LinuxThread> out;
    std::string dir = "Z:\\proc\\" + std::to_string(pid) + "\\task\\";
    WIN32_FIND_DATAA fd;
    HANDLE find = pid ? FindFirstFileA((dir + "*").c_str(), &fd) : INVALID_HANDLE_VALUE;
    if (find == INVALID_HANDLE_VALUE)
        return out;
    do {
        char *end;
        unsigned long tid = strtoul(fd.cFileName, &end, 10);
        if (!tid || *end)
            continue;
        LinuxThread t;
        t.tid = (unsigned)tid;
        std::string task = dir + fd.cFileName + "\\";
        t.name = ReadTextFile(task + "comm");
        while (!t.name.empty() && (t.name.back() == '\n' || t.name.back() == '\r'))
            t.name.pop_back();
        unsigned long long runNs = 0, waitNs = 0;
        sscanf(ReadTextFile(task + "schedstat").c_str(), "%llu %llu %llu", &runNs, &waitNs, &t.runs);
        std::string status = ReadTextFile(task + "status");
        size_t at = status.find("voluntary_ctxt_switches:");
        // The match must start a line, because "nonvoluntary_ctxt_switches:" also contains the
        // label. 24 is the label's length.
        if (at != std::string::npos && (at == 0 || status[at - 1] == '\n'))
            t.voluntary = strtoull(status.c_str() + at + 24, nullptr, 10);
        out.push_back(t);
    } while (FindNextFileA(find, &fd));
    FindClose(find);
    return out;
}

// Prints each thread that ran since before, or that is new, and returns the total of wake-ups.
// Returns -1 when after is empty. A thread absent from before counts from zero.
long long PrintThreadWakeups(const std::vector<LinuxThread> &before, const std::vector<LinuxThread> &after)
{
    if (after.empty())
        return -1;
    long long total = 0;
    for (const LinuxThread &a : after) {
        unsigned long long runs0 = 0, vol0 = 0;
        bool known = false;
        for (const LinuxThread &b : before)
            if (b.tid == a.tid) {
                runs0 = b.runs, vol0 = b.voluntary, known = true;
            }
        long long runs = (long long)(a.runs - runs0);
        if (runs || !known) {
            printf("    thread %u (%s)%s: %lld wake-ups, %lld voluntary switches\n", a.tid, a.name.c_str(),
                   known ? "" : ", new", runs, (long long)(a.voluntary - vol0));
        }
        total += runs;
    }
    return total;
}
