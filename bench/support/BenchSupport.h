// What the timing programs share: clocks and medians, keys without the
// settling pause, and Zarn's Linux process read through /proc (Wine answers
// GetProcessTimes for another process with the caller's own times).
#ifndef ZARN_BENCH_SUPPORT_H
#define ZARN_BENCH_SUPPORT_H
#include <windows.h>
#include <string>
#include <vector>

LARGE_INTEGER Now();
double Ms(LARGE_INTEGER from, LARGE_INTEGER to);
double Median(std::vector<double> v);
double Longest(const std::vector<double> &v);
// "what  median .. ms  min ..  max ..  (n runs)", or "no runs".
void PrintTimes(const char *what, const std::vector<double> &v);

// The key press alone: modifiers down, key down and up, modifiers up.
void SendKeys(UINT modifiers, UINT vk);
// Pumps this thread's messages for 150 ms: Wine settles its modifier keys
// after a focus change.
void Settle();

// The Linux process whose command line names this program file in its
// folder (a sandbox's own), or 0.
unsigned LinuxPidOf(const std::string &exePath);
// User plus system time of that process (all its threads), in ms; -1 unread.
double LinuxCpuMs(unsigned pid);

// One thread of a Linux process: how often it has been put on a processor
// (schedstat's third field) and its voluntary context switches.
struct LinuxThread {
    unsigned tid = 0;
    std::string name;
    unsigned long long runs = 0, voluntary = 0;
};
std::vector<LinuxThread> LinuxThreads(unsigned pid);
// Per thread of `after`, how many more runs than in `before`, printed for
// every thread that ran; returns the total (-1 when nothing could be read).
long long PrintThreadWakeups(const std::vector<LinuxThread> &before, const std::vector<LinuxThread> &after);

#endif
