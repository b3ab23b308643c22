/*
 * Writes and reads shell link (.lnk) files through the shell's ShellLink COM object, in an ANSI
 * form (LinkProps) and a wide form (LinkPropsW), with equality and stream output so tests can
 * compare and print them. Link and LinkW each create the object and its IPersistFile view for one
 * path and release both when they leave scope. MakeLink sets every property and saves; ReadLink
 * loads the file and fetches each property back. COM must already be initialized on the calling
 * thread, otherwise the object is not created and both calls return false.
 */
#include "LinkFiles.h"
#include <shlobj.h>
#include <ostream>

bool operator==(const LinkProps &a, const LinkProps &b)
{
    return a.target == b.target && a.arguments == b.arguments && a.iconPath == b.iconPath &&
           a.workingDirectory == b.workingDirectory && a.description == b.description &&
           a.iconIndex == b.iconIndex && a.hotkey == b.hotkey && a.showCmd == b.showCmd;
}

std::ostream &operator<<(std::ostream &os, const LinkProps &p)
{
    return os << "{target=" << p.target << " args=" << p.arguments << " icon=" << p.iconPath << ","
              << p.iconIndex << " dir=" << p.workingDirectory << " desc=" << p.description
              << " hotkey=" << p.hotkey << " show=" << p.showCmd << "}";
}

namespace {
struct Link {
    IShellLinkA *link = nullptr;
    IPersistFile *file = nullptr;
    // IPersistFile takes wide names, so the ANSI path is converted once here in the ANSI code
    // page.
    WCHAR name[1024];
    explicit Link(const std::string &path)
    {
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, name, 1024);
        // file stays null if either the creation or the query fails; callers test only file, and a
        // set file implies link is set too.
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                       (void **)&link)))
            link->QueryInterface(IID_IPersistFile, (void **)&file);
    }
    // Released in the reverse order of acquisition; either pointer may be null.
    ~Link()
    {
        if (file)
            file->Release();
        if (link)
            link->Release();
    }
};
}

bool MakeLink(const std::string &file, const LinkProps &p)
{
    Link l(file);
    if (!l.file)
        return false;
    // The setters' results are not checked: only the save's result decides the answer.
    l.link->SetPath(p.target.c_str());
    l.link->SetArguments(p.arguments.c_str());
    l.link->SetIconLocation(p.iconPath.c_str(), p.iconIndex);
    l.link->SetWorkingDirectory(p.workingDirectory.c_str());
    l.link->SetDescription(p.description.c_str());
    l.link->SetHotkey(p.hotkey);
    l.link->SetShowCmd(p.showCmd);
    // TRUE makes the saved file the object's current file.
    return SUCCEEDED(l.file->Save(l.name, TRUE));
}

bool ReadLink(const std::string &file, LinkProps *p)
{
    Link l(file);
    if (!l.file || FAILED(l.file->Load(l.name, STGM_READ)))
        return false;
    static char buf[8192];
    // Each field is cleared before its getter, so a getter that writes nothing gives an empty
    // string rather than the previous field's text.
    buf[0] = 0;
    l.link->GetPath(buf, sizeof buf, NULL, SLGP_UNCPRIORITY);
    p->target = buf;
    buf[0] = 0;
    l.link->GetArguments(buf, sizeof buf);
    p->arguments = buf;
    buf[0] = 0;
    // The icon index is written straight into p, with no clearing beforehand.
    l.link->GetIconLocation(buf, sizeof buf, &p->iconIndex);
    p->iconPath = buf;
    buf[0] = 0;
    l.link->GetWorkingDirectory(buf, sizeof buf);
    p->workingDirectory = buf;
    buf[0] = 0;
    l.link->GetDescription(buf, sizeof buf);
    p->description = buf;
    l.link->GetHotkey(&p->hotkey);
    l.link->GetShowCmd(&p->showCmd);
    return true;
}

// Unlike the ANSI form, this also compares itemPath, the path resolved from the link's item list.
bool operator==(const LinkPropsW &a, const LinkPropsW &b)
{
    return a.target == b.target && a.itemPath == b.itemPath && a.arguments == b.arguments && a.iconPath == b.iconPath &&
           a.workingDirectory == b.workingDirectory && a.description == b.description &&
           a.iconIndex == b.iconIndex && a.hotkey == b.hotkey && a.showCmd == b.showCmd;
}

std::ostream &operator<<(std::ostream &os, const LinkPropsW &p)
{
    return os << "{target=" << Utf8(p.target) << " items=" << Utf8(p.itemPath) << " args=" << Utf8(p.arguments) << " icon=" << Utf8(p.iconPath)
              << "," << p.iconIndex << " dir=" << Utf8(p.workingDirectory) << " desc=" << Utf8(p.description)
              << " hotkey=" << p.hotkey << " show=" << p.showCmd << "}";
}

// Sizes first, then converts; the explicit length means no terminator is counted, so "abc" gives n
// = 3 and a three-unit string. Empty input returns early because a zero length makes the
// conversion fail.
std::wstring W(const std::string &ansi)
{
    if (ansi.empty())
        return L"";
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), NULL, 0);
    std::wstring wide(n, L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), (int)ansi.size(), &wide[0], n);
    return wide;
}

// Same two-pass scheme as W, but into UTF-8, so the output keeps characters outside the ANSI code
// page.
std::string Utf8(const std::wstring &wide)
{
    if (wide.empty())
        return "";
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), NULL, 0, NULL, NULL);
    std::string utf8(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), (int)wide.size(), &utf8[0], n, NULL, NULL);
    return utf8;
}

namespace {
struct LinkW {
    IShellLinkW *link = nullptr;
    IPersistFile *file = nullptr;
    std::wstring name;
    // The wide path is kept as given; no conversion is needed.
    explicit LinkW(const std::wstring &path) : name(path)
    {
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       (void **)&link)))
            link->QueryInterface(IID_IPersistFile, (void **)&file);
    }
    ~LinkW()
    {
        if (file)
            file->Release();
        if (link)
            link->Release();
    }
};
}

bool MakeLink(const std::wstring &file, const LinkPropsW &p)
{
    LinkW l(file);
    if (!l.file)
        return false;
    l.link->SetPath(p.target.c_str());
    l.link->SetArguments(p.arguments.c_str());
    l.link->SetIconLocation(p.iconPath.c_str(), p.iconIndex);
    l.link->SetWorkingDirectory(p.workingDirectory.c_str());
    l.link->SetDescription(p.description.c_str());
    l.link->SetHotkey(p.hotkey);
    l.link->SetShowCmd(p.showCmd);
    return SUCCEEDED(l.file->Save(l.name.c_str(), TRUE));
}

bool ReadLink(const std::wstring &file, LinkPropsW *p)
{
    LinkW l(file);
    if (!l.file || FAILED(l.file->Load(l.name.c_str(), STGM_READ)))
        return false;
    static WCHAR buf[8192];
    buf[0] = 0;
    l.link->GetPath(buf, 8192, NULL, SLGP_UNCPRIORITY);
    p->target = buf;
    // Cleared first, so a link with no item list, or one with no file system path, reads as empty
    // rather than keeping a stale value.
    p->itemPath.clear();
    LPITEMIDLIST items = NULL;
    if (SUCCEEDED(l.link->GetIDList(&items)) && items) {
        WCHAR path[MAX_PATH];
        // This fails for items that are not file system paths; itemPath then stays empty.
        if (SHGetPathFromIDListW(items, path))
            p->itemPath = path;
        // The item list belongs to the caller once returned and is freed with the COM task
        // allocator.
        CoTaskMemFree(items);
    }
    buf[0] = 0;
    l.link->GetArguments(buf, 8192);
    p->arguments = buf;
    buf[0] = 0;
    l.link->GetIconLocation(buf, 8192, &p->iconIndex);
    p->iconPath = buf;
    buf[0] = 0;
    l.link->GetWorkingDirectory(buf, 8192);
    p->workingDirectory = buf;
    buf[0] = 0;
    l.link->GetDescription(buf, 8192);
    p->description = buf;
    l.link->GetHotkey(&p->hotkey);
    l.link->GetShowCmd(&p->showCmd);
    return true;
}
