/*
 * Reads menu items back as both wide and ANSI text, converts UTF-8 literals for comparison,
 * captures window and screen pixels, and builds plain windows of this process. ArmWhileOpen stores
 * an action and starts a 50 ms thread timer. Each tick looks for a visible menu window of this
 * thread and waits until the screen shows that window as drawn, then runs the action once.
 * RanWhileOpen must follow the call that opened the menu, to stop any timer still pending and
 * report whether the action ran.
 */
#include "MenuTestUtil.h"
#include <stdio.h>

std::vector<MenuEntry> ReadMenu(HMENU menu)
{
    std::vector<MenuEntry> out;
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; i++) {
        MenuEntry e{};
        wchar_t wtext[300] = L"";
        MENUITEMINFOW w{};
        w.cbSize = sizeof w;
        w.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_DATA | MIIM_STRING;
        w.dwTypeData = wtext;
        w.cch = 299;
        GetMenuItemInfoW(menu, i, TRUE, &w);
        e.id = w.wID;
        e.type = w.fType;
        e.state = w.fState;
        e.data = w.dwItemData;
        // Separators and owner-drawn items return no usable string, so their text is forced empty
        // whatever the call wrote.
        e.text = (w.fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) ? L"" : wtext;
        char atext[600] = "";
        MENUITEMINFOA a{};
        a.cbSize = sizeof a;
        a.fMask = MIIM_STRING;
        a.dwTypeData = atext;
        a.cch = 599;
        GetMenuItemInfoA(menu, i, TRUE, &a);
        // The ANSI text follows the wide one, so it is empty wherever the wide text is empty.
        e.ansi = e.text.empty() ? "" : atext;
        out.push_back(e);
    }
    return out;
}

std::wstring Wide(const char *utf8)
{
    wchar_t buf[512];
    // With -1 the terminator is converted too, so n counts it and n - 1 is the length; input that
    // does not fit in 512 units makes the call return 0 and the result empty.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, buf, 512);
    return n > 0 ? std::wstring(buf, n - 1) : std::wstring();
}

std::string Ansi(const char *utf8)
{
    std::wstring w = Wide(utf8);
    char buf[1024];
    // CP_ACP gives the bytes an ANSI caller of the menu functions reads for the same text.
    int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), -1, buf, sizeof buf, NULL, NULL);
    return n > 0 ? std::string(buf, n - 1) : std::string();
}

static BOOL CALLBACK FindMenuWindow(HWND hwnd, LPARAM lp)
{
    char cls[32];
    // Only a visible window of this thread with that class name matches; returning FALSE stops the
    // enumeration at the first match.
    if (GetWindowThreadProcessId(hwnd, NULL) == GetCurrentThreadId() &&
        GetClassNameA(hwnd, cls, sizeof cls) && lstrcmpA(cls, "#32768") == 0 && IsWindowVisible(hwnd)) {
        *(HWND *)lp = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND OpenMenuWindow()
{
    HWND found = nullptr;
    EnumWindows(FindMenuWindow, (LPARAM)&found);
    return found;
}

std::function<bool(HWND)> g_whileOpen;
static bool g_ran;
static UINT_PTR g_timer;
static int g_ticks;

// Whether the screen shows a window exactly as its own drawing holds it.
static bool OnScreenAsDrawn(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    HDC dc = GetWindowDC(w);
    Pixels drawn = GrabDC(dc, r.right - r.left, r.bottom - r.top);
    ReleaseDC(w, dc);
    Pixels shown = GrabScreen(r);
    // Both captures have the window's size, so pixels line up index by index; only the low 24
    // bits, the colour, are compared.
    for (size_t i = 0; i < drawn.bits.size(); i++)
        if ((drawn.bits[i] & 0xFFFFFF) != (shown.bits[i] & 0xFFFFFF))
            return false;
    return true;
}

static void CALLBACK WhileOpenTick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND menu = OpenMenuWindow();
    if (!menu) {
        if (++g_ticks > 200) {   // ten seconds without a menu: give up
            KillTimer(NULL, g_timer);
            g_timer = 0;
        }
        return;
    }
    UpdateWindow(menu);   // drawn before the action looks at it
    // Wine puts a window's drawing on the screen when its thread next idles:
    // the action looks at the screen only once it shows the menu as drawn.
    if (!OnScreenAsDrawn(menu) && ++g_ticks <= 300)
        return;
    // Reached once the screen matches or after 300 ticks, 15 s, counted from arming and including
    // ticks spent waiting for the menu; the timer goes first so the action runs only once.
    KillTimer(NULL, g_timer);
    g_timer = 0;
    bool chose = g_whileOpen ? g_whileOpen(menu) : false;
    g_ran = true;
    // An action that chose nothing leaves the menu open, so EndMenu closes it and the call that
    // opened the menu can return.
    if (!chose)
        EndMenu();
}

void ArmWhileOpen(std::function<bool(HWND)> action)
{
    g_whileOpen = action;
    g_ran = false;
    g_ticks = 0;
    if (g_timer)
        KillTimer(NULL, g_timer);
    // A timer with no window is delivered through this thread's message queue, so the tick runs
    // while the open menu is pumping messages.
    g_timer = SetTimer(NULL, 0, 50, WhileOpenTick);
}

bool RanWhileOpen()
{
    // Stopping a timer that never saw a menu keeps it from firing into a later test.
    if (g_timer) {
        KillTimer(NULL, g_timer);
        g_timer = 0;
    }
    return g_ran;
}

void PostMenuKey(HWND menuWindow, UINT vk)
{
    // The scan code goes into bits 16 to 23 and the repeat count 1 into the low bits; the key-up
    // also sets bits 30 and 31, previously down and now released.
    LPARAM scan = (LPARAM)MapVirtualKeyA(vk, MAPVK_VK_TO_VSC) << 16;
    PostMessageA(menuWindow, WM_KEYDOWN, vk, scan | 1);
    PostMessageA(menuWindow, WM_KEYUP, vk, scan | 1 | (3u << 30));
}

Pixels GrabDC(HDC src, int width, int height)
{
    Pixels p;
    p.width = width;
    p.height = height;
    p.bits.resize((size_t)width * height);
    HDC mem = CreateCompatibleDC(src);
    HBITMAP bmp = CreateCompatibleBitmap(src, width, height);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, src, 0, 0, SRCCOPY);
    // The bitmap is selected out before GetDIBits, which must not read a bitmap that is selected
    // into a device context.
    SelectObject(mem, old);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height gives top-down rows, so pixel (x, y) is bits[y * width + x], blue in the
    // low byte.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    GetDIBits(mem, bmp, 0, height, p.bits.data(), &bi, DIB_RGB_COLORS);
    DeleteObject(bmp);
    DeleteDC(mem);
    return p;
}

Pixels GrabScreen(const RECT &rc)
{
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, width, height, screen, rc.left, rc.top, SRCCOPY);
    Pixels p = GrabDC(mem, width, height);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    return p;
}

bool SaveBmp(const Pixels &p, const std::string &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = p.width;
    ih.biHeight = -p.height;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    ih.biCompression = BI_RGB;
    DWORD size = (DWORD)(p.bits.size() * 4);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + size;
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&ih, sizeof ih, 1, f);
    fwrite(p.bits.data(), 1, size, f);
    return fclose(f) == 0;
}

COLORREF ToColorRef(DWORD bgr)
{
    // Swaps red and blue: DIB pixel 0x00FF8000 (red FF, green 80, blue 00) becomes RGB(0xFF, 0x80,
    // 0x00), red in the COLORREF's low byte.
    return RGB((bgr >> 16) & 0xFF, (bgr >> 8) & 0xFF, bgr & 0xFF);
}

static LRESULT CALLBACK LocalProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // A 1x1 minimum lets windows be given sizes such as 10x10 that the usual minimum would
    // enlarge.
    if (m == WM_GETMINMAXINFO) {
        MINMAXINFO *mmi = (MINMAXINFO *)l;
        mmi->ptMinTrackSize.x = 1;
        mmi->ptMinTrackSize.y = 1;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

HWND MakeLocalWindow(const char *title, int width, int height, DWORD extraStyle, int showCmd)
{
    HINSTANCE instance = GetModuleHandleA(NULL);
    WNDCLASSA wc{};
    wc.lpfnWndProc = LocalProc;
    wc.hInstance = instance;
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = "ZarnMenuLocal";
    RegisterClassA(&wc);   // fails harmlessly once registered
    HWND w = CreateWindowExA(0, "ZarnMenuLocal", title, WS_OVERLAPPED, 40, 40, width, height,
                             NULL, NULL, instance, NULL);
    if (!w)
        return nullptr;
    SetWindowLongA(w, GWL_STYLE, (LONG)(extraStyle | WS_CLIPSIBLINGS));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(w, &wp);
    // The size goes into the restored rectangle, so a window shown minimized still records width
    // by height as its restored size.
    wp.rcNormalPosition.right = wp.rcNormalPosition.left + width;
    wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + height;
    wp.showCmd = showCmd == SW_HIDE ? SW_HIDE : showCmd;
    SetWindowPlacement(w, &wp);
    return w;
}
