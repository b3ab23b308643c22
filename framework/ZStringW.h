/*
 * CStringW: Zarninst's wide string, UTF-16 text as the shell and the file
 * system hold it, so that no character is lost to the ANSI code page.
 *
 * Positions and lengths count UTF-16 units. A search for a character below
 * U+D800 (every character Zarninst looks for) can never match half of a
 * surrogate pair, so positions found by Find always lie between characters.
 */
#ifndef ZARN_FRAMEWORK_ZSTRINGW_H
#define ZARN_FRAMEWORK_ZSTRINGW_H
#include <windows.h>
#include <string>

class CStringW {
public:
    CStringW() {}
    CStringW(LPCWSTR text) : m_text(text ? text : L"") {}
    CStringW(LPCWSTR text, int length) : m_text(text && length > 0 ? text : L"", text && length > 0 ? length : 0) {}

    CStringW &operator=(LPCWSTR text);
    CStringW &operator+=(const CStringW &other) { m_text += other.m_text; return *this; }
    CStringW &operator+=(LPCWSTR text) { m_text += text ? text : L""; return *this; }
    CStringW &operator+=(WCHAR ch) { m_text += ch; return *this; }

    operator LPCWSTR() const { return m_text.c_str(); }
    int GetLength() const { return (int)m_text.size(); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    WCHAR GetAt(int index) const { return m_text[index]; }

    /* Position of the first match at or after start, or -1. */
    int Find(WCHAR ch, int start = 0) const;
    int Find(LPCWSTR sub, int start = 0) const;
    /* Position of the last character ch, or -1. */
    int ReverseFind(WCHAR ch) const;

    CStringW Left(int count) const { return Mid(0, count); }
    CStringW Mid(int first) const { return Mid(first, GetLength()); }
    CStringW Mid(int first, int count) const;
    CStringW Right(int count) const;

    /* Lower-cases by the system's rules; the length never changes, so
       positions found in a lowered copy fit the original text. */
    CStringW &MakeLower();
    /* White space is blank, tab, line feed, vertical tab, form feed and
       carriage return. */
    CStringW &TrimLeft();
    CStringW &TrimRight();
    CStringW &Trim() { return TrimRight().TrimLeft(); }
    /* Replaces every match of oldText, left to right; returns the count. */
    int Replace(LPCWSTR oldText, LPCWSTR newText);

    /* Direct access for APIs that fill a buffer: room for minLength units
       and a terminator; ReleaseBuffer takes the length up to the first
       zero (or newLength when given). */
    LPWSTR GetBuffer(int minLength);
    void ReleaseBuffer(int newLength = -1);

    /* UTF-16 units taken by the character at index: 2 for a whole
       surrogate pair, 0 at the end, else 1. */
    int CharLength(int index) const;

private:
    std::wstring m_text;
};

inline bool operator==(const CStringW &a, const CStringW &b)
{
    return a.GetLength() == b.GetLength() && wmemcmp(a, b, a.GetLength()) == 0;
}
inline bool operator!=(const CStringW &a, const CStringW &b) { return !(a == b); }
inline bool operator==(const CStringW &a, LPCWSTR b) { return a == CStringW(b); }
inline bool operator!=(const CStringW &a, LPCWSTR b) { return !(a == CStringW(b)); }
inline CStringW operator+(const CStringW &a, const CStringW &b)
{
    CStringW s(a);
    s += b;
    return s;
}
inline CStringW operator+(const CStringW &a, LPCWSTR b)
{
    CStringW s(a);
    s += b;
    return s;
}
inline CStringW operator+(LPCWSTR a, const CStringW &b)
{
    CStringW s(a);
    s += b;
    return s;
}

#endif
