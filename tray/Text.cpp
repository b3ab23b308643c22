/*
 * Wide text helpers shared by the tooltips, the menus and the commands.
 */
#include <windows.h>
#include "Text.h"

static int IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }

/* Units of text (at most max) that end on a whole character: never the
   first half of a surrogate pair. */
static int WholeCharUnits(const WCHAR *text, int max)
{
    int n = 0;
    if (!text)
        return 0;
    while (n < max && text[n])
        n++;
    /* A cut right after a lead surrogate would leave half a character. */
    if (n > 0 && IsHighSurrogate(text[n - 1]) && text[n])
        n--;
    return n;
}

void CopyWholeChars(WCHAR *out, int size, const WCHAR *text)
{
    if (size <= 0)
        return;
    int n = WholeCharUnits(text, size - 1);
    for (int i = 0; i < n; i++)
        out[i] = text[i];
    out[n] = 0;
}

int ReadWindowTitle(HWND window, WCHAR *out, int size)
{
    if (size <= 0)
        return 0;
    out[0] = 0;
    /* One unit more than fits tells whether the title goes on. */
    WCHAR title[1024];
    int room = size + 1 <= (int)(sizeof title / sizeof title[0]) ? size + 1
                                                                  : (int)(sizeof title / sizeof title[0]);
    title[0] = 0;
    int got = window ? InternalGetWindowText(window, title, room) : 0;
    if (got < 0)
        got = 0;
    title[got < room ? got : room - 1] = 0;
    CopyWholeChars(out, size, title);
    return lstrlenW(out);
}

void AnsiToWide(const char *text, WCHAR *out, int size)
{
    if (size <= 0)
        return;
    out[0] = 0;
    if (!text || !text[0])
        return;
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, out, size);
    if (n > 0)
        return;
    /* Too long: convert what fits, then cut it at a whole character. */
    int len = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    WCHAR *all = len > 0 ? (WCHAR *)HeapAlloc(GetProcessHeap(), 0, len * sizeof(WCHAR)) : NULL;
    if (!all)
        return;
    MultiByteToWideChar(CP_ACP, 0, text, -1, all, len);
    CopyWholeChars(out, size, all);
    HeapFree(GetProcessHeap(), 0, all);
}
