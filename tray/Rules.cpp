/*
 * Rules: [Rule label] sections of zarn.ini name programs (Program, Class,
 * Title patterns) whose windows go to the tray by themselves (When=Appear
 * Minimize Start). Zarn hears of new top-level windows from an
 * out-of-context WinEvent (nothing runs in other programs for it), decides
 * by the rules, and hooks only the threads of windows a rule may match; the
 * hook library then reports their showing and minimizing. No timer, no
 * polling, no wait on another program's thread.
 */
#include <windows.h>
#include "ZarnMsg.h"
#include "Main.h"
#include "Registry.h"
#include "Actions.h"
#include "Hooks.h"
#include "Hotkeys.h"
#include "Rules.h"

#define RULE_WATCH_MAX   256   /* hooked threads */
#define RULE_SEEN_MAX    1024  /* windows Appear no longer acts on */
#define PROGRAM_CACHE    4     /* programs whose paths are kept */
#define SECTION_NAMES    32767 /* characters of all section names */

typedef struct Rule {
    WCHAR *program;   /* null when the key is not given */
    WCHAR *className;
    WCHAR *title;
    int when;
} Rule;

typedef struct Watch {
    DWORD thread;     /* 0: a free slot */
    HGLOBAL hook;     /* null when the thread could not be hooked */
} Watch;

/* A program's path, kept with an open handle so that its id cannot be
   given to another program meanwhile. */
typedef struct ProgramPath {
    DWORD pid;
    HANDLE process;
    WCHAR path[MAX_PATH];
} ProgramPath;

static Rule g_rules[RULE_MAX];
static int g_ruleCount;
static int g_ruleWhen;          /* every rule's When, ORed */
static HWINEVENTHOOK g_createHook;
static Watch g_watches[RULE_WATCH_MAX];
static HWND g_seen[RULE_SEEN_MAX];
static int g_seenNext;
static ProgramPath g_programs[PROGRAM_CACHE];
static int g_programNext;

/* One character folded for comparison. */
static WCHAR FoldChar(WCHAR c)
{
    return (WCHAR)(ULONG_PTR)CharUpperW((LPWSTR)(ULONG_PTR)c);
}

/* Code units of the character at p: a surrogate pair is one character. */
static int CharUnits(const WCHAR *p)
{
    return (p[0] >= 0xD800 && p[0] <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) ? 2 : 1;
}

static int SameChar(const WCHAR *a, const WCHAR *b, int units)
{
    if (units == 2)
        return a[0] == b[0] && a[1] == b[1];
    return FoldChar(a[0]) == FoldChar(b[0]);
}

int MatchPattern(const WCHAR *pattern, const WCHAR *text)
{
    const WCHAR *p = pattern, *t = text;
    const WCHAR *starP = NULL, *starT = NULL;
    if (!p || !t)
        return 0;
    while (*t) {
        int tu = CharUnits(t);
        if (*p == L'*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (*p == L'?' || (*p && CharUnits(p) == tu && SameChar(p, t, tu))) {
            p += *p == L'?' ? 1 : tu;
            t += tu;
            continue;
        }
        if (!starP)
            return 0;
        /* Let the last star take one more character and try again. */
        p = starP;
        starT += CharUnits(starT);
        t = starT;
    }
    while (*p == L'*')
        p++;
    return *p == 0;
}

int MatchProgram(const WCHAR *pattern, const WCHAR *path)
{
    if (!pattern || !path)
        return 0;
    const WCHAR *name = path;
    if (!wcschr(pattern, L'\\'))
        for (const WCHAR *p = path; *p; p++)
            if (*p == L'\\' || *p == L'/')
                name = p + 1;
    return MatchPattern(pattern, name);
}

static void FreeRules(void)
{
    for (int i = 0; i < g_ruleCount; i++) {
        HeapFree(GetProcessHeap(), 0, g_rules[i].program);
        HeapFree(GetProcessHeap(), 0, g_rules[i].className);
        HeapFree(GetProcessHeap(), 0, g_rules[i].title);
    }
    ZeroMemory(g_rules, sizeof g_rules);
    g_ruleCount = 0;
    g_ruleWhen = 0;
}

/* A key's value: 1 read (null when the key is missing or empty), 0 when
   it does not fit or no copy can be made. */
static int ReadPattern(const WCHAR *section, const WCHAR *key, const WCHAR *iniName,
                       WCHAR *buffer, WCHAR **out)
{
    *out = NULL;
    DWORD n = GetPrivateProfileStringW(section, key, L"", buffer, RULE_TEXT_MAX, iniName);
    if (n >= RULE_TEXT_MAX - 1)
        return 0;
    if (!n)
        return 1;
    *out = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, (n + 1) * sizeof(WCHAR));
    if (!*out)
        return 0;
    lstrcpyW(*out, buffer);
    return 1;
}

static int IsWordBreak(WCHAR c)
{
    return c == L' ' || c == L'\t' || c == L',';
}

/* The When words; 0 when there is none or one is unknown. */
static int ParseWhen(const WCHAR *text)
{
    static const struct { const WCHAR *word; int flag; } words[] = {
        {L"Appear", RULE_APPEAR}, {L"Minimize", RULE_MINIMIZE}, {L"Start", RULE_START}};
    int when = 0;
    while (*text) {
        if (IsWordBreak(*text)) {
            text++;
            continue;
        }
        int len = 0;
        while (text[len] && !IsWordBreak(text[len]))
            len++;
        int flag = 0;
        for (unsigned i = 0; i < sizeof words / sizeof words[0]; i++)
            if (lstrlenW(words[i].word) == len &&
                CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, text, len, words[i].word, len) == CSTR_EQUAL)
                flag = words[i].flag;
        if (!flag)
            return 0;
        when |= flag;
        text += len;
    }
    return when;
}

/* "Rule" alone or "Rule" followed by a blank and a label, case ignored. */
static int IsRuleSection(const WCHAR *name)
{
    if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, name, 4, L"Rule", 4) != CSTR_EQUAL ||
        lstrlenW(name) < 4)
        return 0;
    return name[4] == 0 || name[4] == L' ' || name[4] == L'\t';
}

static int ReadRule(const WCHAR *section, const WCHAR *iniName, WCHAR *buffer, Rule *rule)
{
    ZeroMemory(rule, sizeof *rule);
    if (!ReadPattern(section, L"Program", iniName, buffer, &rule->program) ||
        !ReadPattern(section, L"Class", iniName, buffer, &rule->className) ||
        !ReadPattern(section, L"Title", iniName, buffer, &rule->title))
        return 0;
    DWORD n = GetPrivateProfileStringW(section, L"When", L"", buffer, RULE_TEXT_MAX, iniName);
    if (n < RULE_TEXT_MAX - 1)
        rule->when = ParseWhen(buffer);
    return rule->when && (rule->program || rule->className || rule->title);
}

int RulesRead(const WCHAR *iniName)
{
    FreeRules();
    WCHAR *names = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, SECTION_NAMES * sizeof(WCHAR));
    WCHAR *buffer = (WCHAR *)HeapAlloc(GetProcessHeap(), 0, RULE_TEXT_MAX * sizeof(WCHAR));
    if (names && buffer && iniName) {
        DWORD n = GetPrivateProfileSectionNamesW(names, SECTION_NAMES, iniName);
        /* A list cut short ends in a name cut short: it is left out. */
        if (n >= SECTION_NAMES - 2)
            names[n] = 0;
        for (const WCHAR *s = names; *s && g_ruleCount < RULE_MAX; s += lstrlenW(s) + 1) {
            if (n >= SECTION_NAMES - 2 && s + lstrlenW(s) >= names + n)
                break;
            Rule *rule = &g_rules[g_ruleCount];
            if (!IsRuleSection(s))
                continue;
            if (ReadRule(s, iniName, buffer, rule)) {
                g_ruleWhen |= rule->when;
                g_ruleCount++;
            } else {
                HeapFree(GetProcessHeap(), 0, rule->program);
                HeapFree(GetProcessHeap(), 0, rule->className);
                HeapFree(GetProcessHeap(), 0, rule->title);
                ZeroMemory(rule, sizeof *rule);
            }
        }
    }
    HeapFree(GetProcessHeap(), 0, names);
    HeapFree(GetProcessHeap(), 0, buffer);
    return g_ruleCount;
}

/* A given pattern against a text: a text that could not be read matches
   nothing. */
static int PatternHolds(const WCHAR *pattern, const WCHAR *text, int program)
{
    if (!pattern)
        return 1;
    return program ? MatchProgram(pattern, text) : MatchPattern(pattern, text);
}

int RulesMatch(const WCHAR *path, const WCHAR *className, const WCHAR *title)
{
    int when = 0;
    for (int i = 0; i < g_ruleCount; i++) {
        const Rule *r = &g_rules[i];
        if (PatternHolds(r->className, className, 0) && PatternHolds(r->title, title, 0) &&
            PatternHolds(r->program, path, 1))
            when |= r->when;
    }
    return when;
}

/* ---- Zarn's side: which windows, and what to do with them ---- */

/* The program file of a window's process, or null when it cannot be read. */
static const WCHAR *ProgramOf(HWND window)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (!pid)
        return NULL;
    for (int i = 0; i < PROGRAM_CACHE; i++)
        if (g_programs[i].process && g_programs[i].pid == pid)
            return g_programs[i].path;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return NULL;
    ProgramPath *slot = &g_programs[g_programNext];
    g_programNext = (g_programNext + 1) % PROGRAM_CACHE;
    if (slot->process)
        CloseHandle(slot->process);
    slot->pid = pid;
    slot->process = process;
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process, 0, slot->path, &size))
        slot->path[0] = 0;
    return slot->path[0] ? slot->path : NULL;
}

/* The When words a top-level window matches now. */
static int WindowRules(HWND window)
{
    if (!g_ruleCount || IsZarnWindow(window))
        return 0;
    WCHAR className[256], title[RULE_TEXT_MAX];
    if (!GetClassNameW(window, className, 256))
        className[0] = 0;
    /* Read without asking the window's thread, which may be busy. */
    title[0] = 0;
    InternalGetWindowText(window, title, RULE_TEXT_MAX);
    return RulesMatch(ProgramOf(window), className, title);
}

static Watch *FindWatch(DWORD thread)
{
    for (int i = 0; i < RULE_WATCH_MAX; i++)
        if (g_watches[i].thread == thread)
            return &g_watches[i];
    return NULL;
}

static void EndWatch(Watch *w)
{
    if (w->hook)
        UnhookWindow(w->hook);
    w->thread = 0;
    w->hook = NULL;
}

/* Frees the slots of threads that have ended. */
static void PruneWatches(void)
{
    for (int i = 0; i < RULE_WATCH_MAX; i++) {
        if (!g_watches[i].thread)
            continue;
        HANDLE t = OpenThread(SYNCHRONIZE, FALSE, g_watches[i].thread);
        if (!t || WaitForSingleObject(t, 0) == WAIT_OBJECT_0)
            EndWatch(&g_watches[i]);
        if (t)
            CloseHandle(t);
    }
}

static void DecideShown(HWND window);
static BOOL CALLBACK DecideShownOnThread(HWND window, LPARAM param);

/* Zarn's own hook on the window's thread, once per thread. Its windows
   shown before the hook was in place are decided now: their reports will
   not come. */
static void WatchThreadOf(HWND window)
{
    DWORD thread = GetWindowThreadProcessId(window, NULL);
    if (!thread || FindWatch(thread))
        return;
    Watch *w = FindWatch(0);
    if (!w) {
        PruneWatches();
        w = FindWatch(0);
    }
    if (!w)
        return;
    w->thread = thread;
    w->hook = HookWindow(window);   /* kept even when null: not tried again */
    EnumThreadWindows(thread, DecideShownOnThread, 0);
    /* The hook runs only for messages sent to the thread, and a program
       that has shown its window may be sent nothing more: this one gets it
       to run once, and so to report (without waiting for the thread). */
    if (w->hook)
        SendNotifyMessageW(window, WM_NULL, 0, 0);
}

/* The windows Appear no longer acts on: those it trayed, and those open
   when Zarn started. */
static int FindSeen(HWND window)
{
    for (int i = 0; i < RULE_SEEN_MAX; i++)
        if (g_seen[i] == window)
            return i;
    return -1;
}

static void AddSeen(HWND window)
{
    if (FindSeen(window) >= 0)
        return;
    int slot = FindSeen(NULL);
    for (int i = 0; slot < 0 && i < RULE_SEEN_MAX; i++)
        if (!IsWindow(g_seen[i]))
            slot = i;
    if (slot < 0) {   /* all alive: the oldest gives way */
        slot = g_seenNext;
        g_seenNext = (g_seenNext + 1) % RULE_SEEN_MAX;
    }
    g_seen[slot] = window;
}

/* Into the tray as it is, without a minimize animation. */
static int TrayWindowNow(HWND window)
{
    if (TrayFindId(window) || !TrayAdoptWindow(window))
        return 0;
    if (IsIconic(window) || IsWindowVisible(window))
        HideTrayedWindow(window);
    return 1;
}

/* A window that has shown: trayed by an Appear rule once, the first time
   it shows as an ordinary window that the rule names. */
static void DecideShown(HWND window)
{
    if (FindSeen(window) >= 0 || TrayFindId(window) || !IsOrdinaryWindow(window))
        return;
    if (!(WindowRules(window) & RULE_APPEAR))
        return;   /* its title may yet come to match */
    AddSeen(window);
    TrayWindowNow(window);
}

static BOOL CALLBACK DecideShownOnThread(HWND window, LPARAM param)
{
    (void)param;
    if (IsWindowVisible(window))
        DecideShown(window);
    return TRUE;
}

/* A new top-level window: could a rule match it? Its title may still
   change, so only a rule that names nothing but a title needs the title
   it was made with; its program and class are final. */
static int MayMatch(HWND window)
{
    WCHAR className[256], title[RULE_TEXT_MAX];
    const WCHAR *path = NULL;
    int pathRead = 0, titleRead = 0, when = 0;
    if (!GetClassNameW(window, className, 256))
        className[0] = 0;
    for (int i = 0; i < g_ruleCount; i++) {
        const Rule *r = &g_rules[i];
        if (!(r->when & (RULE_APPEAR | RULE_MINIMIZE)) || (when & r->when) == r->when)
            continue;
        if (!PatternHolds(r->className, className, 0))
            continue;
        if (!r->program && !r->className) {
            if (!titleRead) {
                title[0] = 0;
                InternalGetWindowText(window, title, RULE_TEXT_MAX);
                titleRead = 1;
            }
            if (!MatchPattern(r->title, title))
                continue;
        }
        if (r->program) {
            if (!pathRead) {
                path = ProgramOf(window);
                pathRead = 1;
            }
            if (!MatchProgram(r->program, path))
                continue;
        }
        when |= r->when;
    }
    return when;
}

static void CALLBACK OnWindowCreated(HWINEVENTHOOK hook, DWORD event, HWND window, LONG object,
                                     LONG child, DWORD thread, DWORD time)
{
    (void)hook, (void)event, (void)thread, (void)time;
    if (object != OBJID_WINDOW || child != CHILDID_SELF || !window || IsZarnWindow(window))
        return;
    if ((GetWindowLongW(window, GWL_STYLE) & WS_CHILD) || GetAncestor(window, GA_PARENT) != GetDesktopWindow())
        return;
    if (!MayMatch(window))
        return;
    WatchThreadOf(window);
    /* Shown before the hook was in place: its report will not come. */
    if (IsWindowVisible(window))
        DecideShown(window);
}

/* Windows open at start-up (those taken back from an earlier Zarn too)
   did not appear while Zarn ran. */
static BOOL CALLBACK ApplyAtStart(HWND window, LPARAM param)
{
    (void)param;
    int when = WindowRules(window);
    if (when & RULE_APPEAR)
        AddSeen(window);
    if (TrayFindId(window) || !IsOrdinaryWindow(window))
        return TRUE;
    if (when & RULE_START)
        TrayWindowNow(window);
    if (when & (RULE_MINIMIZE | RULE_APPEAR))
        WatchThreadOf(window);
    return TRUE;
}

void RulesStart(void)
{
    WCHAR iniName[MAX_PATH];
    if (HotkeyFormIniName(GetCommandLineW(), iniName) <= 0)
        return;
    if (!RulesRead(iniName))
        return;
    if (g_ruleWhen & (RULE_APPEAR | RULE_MINIMIZE))
        g_createHook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_CREATE, NULL, OnWindowCreated,
                                       0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    EnumWindows(ApplyAtStart, 0);
}

void RulesStop(void)
{
    if (g_createHook)
        UnhookWinEvent(g_createHook);
    g_createHook = NULL;
    for (int i = 0; i < RULE_WATCH_MAX; i++)
        if (g_watches[i].thread)
            EndWatch(&g_watches[i]);
    for (int i = 0; i < PROGRAM_CACHE; i++) {
        if (g_programs[i].process)
            CloseHandle(g_programs[i].process);
        g_programs[i].process = NULL;
    }
    ZeroMemory(g_seen, sizeof g_seen);
    FreeRules();
}

int RulesWindowMinimized(HWND window)
{
    /* Only a window that is minimized now: a minimize report may come
       early (the system command) or stale (an activation). */
    if (!g_ruleCount || !window || TrayFindId(window) || !IsIconic(window) || !IsOrdinaryWindow(window) ||
        !(WindowRules(window) & RULE_MINIMIZE))
        return 0;
    if (IsBeingRestored(window))   /* on its way out of the tray */
        return 0;
    AddSeen(window);
    return TrayInWindow(window);
}

/* Shift held: a window a Minimize rule names stays on the taskbar; any
   other trayed window goes to the tray as always. */
int RulesWindowKept(HWND window)
{
    if (TrayFindId(window) && !(WindowRules(window) & RULE_MINIMIZE))
        return HideTrayedWindow(window);
    return 0;
}

/* A window of a watched thread became visible, or the thread's hook has
   just come into force: each of its windows is looked at. */
void RulesWindowShown(HWND window)
{
    DWORD thread = window ? GetWindowThreadProcessId(window, NULL) : 0;
    if (!g_ruleCount || !thread || IsZarnWindow(window))
        return;
    if (FindWatch(thread))
        EnumThreadWindows(thread, DecideShownOnThread, 0);
    else if (IsWindowVisible(window))
        DecideShown(window);
}

void RulesWindowGone(HWND window)
{
    int slot = window ? FindSeen(window) : -1;
    if (slot >= 0)
        g_seen[slot] = NULL;
}
