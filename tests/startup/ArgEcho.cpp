// Writes its run-time argument vector (as Zarn reads it: the wide __wargv
// of a Windows program) to the file named by ZARN_ARGECHO_OUT, in UTF-16,
// each argument after the program followed by a zero unit.
#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    WCHAR out[MAX_PATH];
    if (!GetEnvironmentVariableW(L"ZARN_ARGECHO_OUT", out, MAX_PATH))
        return 2;
    HANDLE f = CreateFileW(out, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (f == INVALID_HANDLE_VALUE)
        return 3;
    for (int i = 1; i < __argc; i++) {
        DWORD written;
        WriteFile(f, __wargv[i], (DWORD)(wcslen(__wargv[i]) + 1) * sizeof(WCHAR), &written, NULL);
    }
    CloseHandle(f);
    return 0;
}
