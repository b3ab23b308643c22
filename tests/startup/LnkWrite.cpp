// Writes shortcut files with Zarninst's own code into the folder given as
// argument 1, for a parser of another origin (lnkinfo) to read back:
// plain.lnk as made by the shell's link object, wrapped.lnk after wrapping,
// unwrapped.lnk after wrapping and unwrapping; the same three again for a
// shortcut whose name, program folder and arguments lie outside the code
// page ("Café ☃ plain.lnk"...). expected.txt lists, in UTF-8,
// what Zarninst's reader finds in each: "file|field|value" per line.
// Run it from a copy named Zarninst.exe: wrapping targets zarn.exe beside it.
#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <string>
#include "LinkFiles.h"
#include "Shortcut.h"

/* localPath: whether the link's local path holds the target whole. Wine
   keeps that path in the code page only (the item list, which lnkinfo does
   not show, holds it whole); the wrapped text and the icon location, both
   kept in UTF-16, show the target that Zarninst read. */
static bool Expect(FILE *out, const std::wstring &dir, const std::wstring &name, bool localPath)
{
    ShortcutInfo info;
    if (!ReadShortcut((dir + name).c_str(), &info))
        return false;
    std::string file = Utf8(name);
    if (localPath)
        fprintf(out, "%s|Local path|%s\n", file.c_str(), Utf8((LPCWSTR)info.target).c_str());
    fprintf(out, "%s|Command line arguments|%s\n", file.c_str(), Utf8((LPCWSTR)info.arguments).c_str());
    fprintf(out, "%s|Icon location|%s\n", file.c_str(), Utf8((LPCWSTR)info.iconPath).c_str());
    fprintf(out, "%s|Icon index|%d\n", file.c_str(), info.iconIndex);
    fprintf(out, "%s|Working directory|%s\n", file.c_str(), Utf8((LPCWSTR)info.workingDirectory).c_str());
    fprintf(out, "%s|Description|Zarninst\n", file.c_str());   /* never touched */
    return true;
}

/* plain, wrapped and unwrapped copies of one shortcut, named prefix + each. */
static bool Write(const std::wstring &dir, const std::wstring &prefix, const LinkPropsW &plain)
{
    for (const wchar_t *name : {L"plain.lnk", L"wrapped.lnk", L"unwrapped.lnk"})
        if (!MakeLink(dir + prefix + name, plain))
            return false;
    ShortcutInfo info;
    if (!ReadShortcut((dir + prefix + L"wrapped.lnk").c_str(), &info) || !WrapShortcut(&info))
        return false;
    if (!ReadShortcut((dir + prefix + L"unwrapped.lnk").c_str(), &info) || !WrapShortcut(&info))
        return false;
    if (!ReadShortcut((dir + prefix + L"unwrapped.lnk").c_str(), &info) || !UnwrapShortcut(&info))
        return false;
    return true;
}

int main(int argc, char **argv)
{
    if (argc < 2 || FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED)))
        return 2;
    std::wstring dir = W(argv[1]) + L"\\";
    WCHAR self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);

    // A blank and trail bytes 0x5C in the code page.
    std::wstring folder = dir + W(HYO " " SO);
    std::wstring target = folder + L"\\" + W(A_KANA "Tool.exe");
    if (!CreateDirectoryW(folder.c_str(), NULL) || !CopyFileW(self, target.c_str(), FALSE))
        return 3;
    LinkPropsW plain;
    plain.target = target;
    plain.arguments = W("-open \"my file.txt\" " SO " C:\\Data\\");
    plain.workingDirectory = folder;
    plain.description = L"Zarninst";

    // Names, folders and arguments outside the code page (no surrogate
    // pair: this lnkinfo decodes one as another character).
    std::wstring wideFolder = dir + L"Caf\u00e9 \u2603 \uD55C\uAD6D\uC5B4";
    std::wstring wideTarget = wideFolder + L"\\t\u00f6\u00f6l.exe";
    if (!CreateDirectoryW(wideFolder.c_str(), NULL) || !CopyFileW(self, wideTarget.c_str(), FALSE))
        return 3;
    LinkPropsW wide;
    wide.target = wideTarget;
    wide.arguments = L"C:\\\u30C7\u30FC\u30BF\\Caf\u00e9 \u2013 \u2603.txt \"\uD55C\\\"";
    wide.workingDirectory = wideFolder;
    wide.description = L"Zarninst";
    const std::wstring widePrefix = L"Caf\u00e9 \u2603 ";

    if (!Write(dir, L"", plain) || !Write(dir, widePrefix, wide))
        return 4;

    FILE *out = _wfopen((dir + L"expected.txt").c_str(), L"wb");
    if (!out)
        return 6;
    bool ok = true;
    for (const std::wstring &prefix : {std::wstring(), widePrefix})
        for (const wchar_t *name : {L"plain.lnk", L"wrapped.lnk", L"unwrapped.lnk"})
            ok = ok && Expect(out, dir, prefix + name, prefix.empty() || wcscmp(name, L"wrapped.lnk") == 0);
    fclose(out);
    CoUninitialize();
    return ok ? 0 : 7;
}
