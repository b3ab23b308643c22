/* Wide text where it meets a person: titles read without waiting on the
   window's thread, and texts cut only between whole characters. */
#ifndef ZARN_TEXT_H
#define ZARN_TEXT_H
#include <windows.h>

/* Copies as much of text as fits whole into size units, zero included. */
void CopyWholeChars(WCHAR *out, int size, const WCHAR *text);
/* The window's title into size units, cut at a whole character; the
   window's thread is never asked, so a hung program cannot stall Zarn.
   Returns the length; 0 and an empty text for no title. */
int  ReadWindowTitle(HWND window, WCHAR *out, int size);
/* Text in the ANSI code page as wide text, cut whole into size units. */
void AnsiToWide(const char *text, WCHAR *out, int size);

#endif
