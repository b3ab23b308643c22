/*
 * CStringW: UTF-16 text; white space and everything searched for is a
 * single unit, so no walk by characters is needed except to count them.
 */
#include "ZStringW.h"

// These are the six ASCII white space units only. Other Unicode spaces such as U+00A0 are kept by
// the trims.
static bool IsWhite(WCHAR c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

CStringW &CStringW::operator=(LPCWSTR text)
{
    m_text = std::wstring(text ? text : L"");   /* a copy first: text may lie in m_text */
    return *this;
}

int CStringW::Find(WCHAR ch, int start) const
{
    // A negative start counts as 0. A start past the end finds nothing and gives -1.
    size_t at = m_text.find(ch, start < 0 ? 0 : (size_t)start);
    return at == std::wstring::npos ? -1 : (int)at;
}

int CStringW::Find(LPCWSTR sub, int start) const
{
    size_t at = m_text.find(sub, start < 0 ? 0 : (size_t)start);
    return at == std::wstring::npos ? -1 : (int)at;
}

int CStringW::ReverseFind(WCHAR ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::wstring::npos ? -1 : (int)at;
}

CStringW CStringW::Mid(int first, int count) const
{
    // Both bounds are clamped. For example, "abcdef".Mid(4, 10) takes first 4 and count 2, giving
    // "ef". Mid(9, 1) gives an empty string.
    int length = GetLength();
    if (first < 0)
        first = 0;
    if (first > length)
        first = length;
    if (count < 0)
        count = 0;
    if (count > length - first)
        count = length - first;
    return CStringW(m_text.c_str() + first, count);
}

CStringW CStringW::Right(int count) const
{
    // A count beyond the length gives the whole text, and a negative count gives an empty string.
    int length = GetLength();
    if (count < 0)
        count = 0;
    if (count > length)
        count = length;
    return CStringW(m_text.c_str() + length - count, count);
}

CStringW &CStringW::MakeLower()
{
    if (!m_text.empty())
        CharLowerBuffW(&m_text[0], (DWORD)m_text.size());
    return *this;
}

CStringW &CStringW::TrimLeft()
{
    size_t i = 0;
    while (i < m_text.size() && IsWhite(m_text[i]))
        i++;
    m_text.erase(0, i);
    return *this;
}

CStringW &CStringW::TrimRight()
{
    size_t end = m_text.size();
    while (end > 0 && IsWhite(m_text[end - 1]))
        end--;
    m_text.resize(end);
    return *this;
}

int CStringW::Replace(LPCWSTR oldText, LPCWSTR newText)
{
    std::wstring from(oldText ? oldText : L""), to(newText ? newText : L"");
    if (from.empty())
        return 0;
    int count = 0;
    // The next search starts after the inserted text, so the replacement is never matched again.
    // For example, replacing "a" with "aa" in "aa" gives "aaaa" and returns 2.
    for (size_t at = m_text.find(from); at != std::wstring::npos; at = m_text.find(from, at + to.size())) {
        m_text.replace(at, from.size(), to);
        count++;
    }
    return count;
}

LPWSTR CStringW::GetBuffer(int minLength)
{
    // The text only grows here, padded with zeros. A smaller minLength keeps the current length.
    if (minLength > GetLength())
        m_text.resize(minLength);
    return &m_text[0];
}

void CStringW::ReleaseBuffer(int newLength)
{
    // A negative newLength, or one past the size, means measuring to the first zero within the
    // buffer. For example, after GetBuffer(260) filled with 12 units and a zero, the length
    // becomes 12.
    if (newLength < 0 || newLength > GetLength())
        newLength = (int)wcsnlen(m_text.c_str(), m_text.size());
    m_text.resize(newLength);
}

int CStringW::CharLength(int index) const
{
    if (index < 0 || index >= GetLength())
        return 0;
    // A high surrogate that is last, or that is not followed by a low one, counts as a single
    // unit.
    if (IS_HIGH_SURROGATE(m_text[index]) && index + 1 < GetLength() && IS_LOW_SURROGATE(m_text[index + 1]))
        return 2;
    return 1;
}
