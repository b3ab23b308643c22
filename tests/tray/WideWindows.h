// Unicode windows for the wide-text tests, made and retitled on a thread of
// their own as another program's would be (Zarn hooks that thread), and
// the titles those tests use.
#ifndef ZARN_TEST_WIDEWINDOWS_H
#define ZARN_TEST_WIDEWINDOWS_H
#include <windows.h>
#include <string>
#include <thread>

const wchar_t kCafe[] = L"Caf\u00E9 \u2615 \u30E1\u30E2";   // "Café ☕ メモ"

inline std::wstring Emoji(int count)
{
    std::wstring s;
    for (int i = 0; i < count; i++)
        s += L"\U0001F600";
    return s;
}

inline std::string Narrow(const std::wstring &s)
{
    char out[1024];
    int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), -1, out, sizeof out, NULL, NULL);
    return n > 0 ? std::string(out, n - 1) : std::string("?");
}

inline bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Every surrogate in its pair: no half character anywhere.
inline bool WholeCharacters(const std::wstring &s)
{
    for (size_t i = 0; i < s.size(); i++) {
        if (IsHigh(s[i]) && (i + 1 == s.size() || !IsLow(s[i + 1])))
            return false;
        if (IsLow(s[i]) && (i == 0 || !IsHigh(s[i - 1])))
            return false;
    }
    return true;
}

// Unicode windows, made and retitled on a thread of their own as another
// program's would be (Zarn hooks that thread).
class WideWindows {
public:
    WideWindows()
    {
        ready_ = CreateEventA(NULL, FALSE, FALSE, NULL);
        thread_ = std::thread([this] { Run(); });
        WaitForSingleObject(ready_, 10000);
    }
    ~WideWindows()
    {
        PostThreadMessageA(tid_, WM_QUIT, 0, 0);
        thread_.join();
        CloseHandle(ready_);
    }
    HWND Make(const std::wstring &title)
    {
        text_ = title;
        return (HWND)SendMessageW(control_, WM_APP, 0, 0);
    }
    // SetWindowTextW on the window's own thread, as its program would.
    void Retitle(HWND w, const std::wstring &title)
    {
        text_ = title;
        SendMessageW(control_, WM_APP + 1, 0, (LPARAM)w);
    }

private:
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp)
    {
        WideWindows *self = (WideWindows *)GetWindowLongPtrW(h, GWLP_USERDATA);
        if (self && m == WM_APP)
            return (LRESULT)CreateWindowExW(0, L"ZarnWideTitle", self->text_.c_str(),
                                            WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 240, 120, NULL, NULL,
                                            GetModuleHandleW(NULL), NULL);
        if (self && m == WM_APP + 1)
            return SetWindowTextW((HWND)lp, self->text_.c_str());
        return DefWindowProcW(h, m, wp, lp);
    }
    void Run()
    {
        tid_ = GetCurrentThreadId();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.hIcon = LoadIconW(NULL, (LPCWSTR)IDI_APPLICATION);
        wc.hIconSm = LoadIconW(NULL, (LPCWSTR)IDI_QUESTION);
        wc.lpszClassName = L"ZarnWideTitle";
        RegisterClassExW(&wc);
        control_ = CreateWindowExW(0, L"ZarnWideTitle", L"control", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                   GetModuleHandleW(NULL), NULL);
        SetWindowLongPtrW(control_, GWLP_USERDATA, (LONG_PTR)this);
        SetEvent(ready_);
        MSG msg;
        while (GetMessageW(&msg, NULL, 0, 0) > 0)
            DispatchMessageW(&msg);
    }
    HANDLE ready_;
    std::thread thread_;
    DWORD tid_ = 0;
    HWND control_ = nullptr;
    std::wstring text_;
};

#endif
