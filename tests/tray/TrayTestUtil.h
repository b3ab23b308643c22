// Windows of the test's own for the in-process registry tests.
#ifndef ZARN_TRAY_TEST_UTIL_H
#define ZARN_TRAY_TEST_UTIL_H
#include <windows.h>
#include <string>

inline const char *OwnWindowClass()
{
    static bool registered;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(NULL);
        wc.hIcon = LoadIconA(NULL, (LPCSTR)IDI_APPLICATION);
        wc.hIconSm = LoadIconA(NULL, (LPCSTR)IDI_QUESTION);
        wc.lpszClassName = "ZarnTrayTestWindow";
        RegisterClassExA(&wc);
        registered = true;
    }
    return "ZarnTrayTestWindow";
}

/* Text in the ANSI code page as the wide text Zarn's registry takes. */
inline std::wstring Wide(const std::string &text)
{
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, NULL, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &out[0], n);
    return out;
}

inline HWND MakeWindow(const std::string &title, DWORD style = WS_OVERLAPPEDWINDOW)
{
    return CreateWindowExA(0, OwnWindowClass(), title.c_str(), style, 50, 50, 200, 120,
                           NULL, NULL, GetModuleHandleA(NULL), NULL);
}

#endif
