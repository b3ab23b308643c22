/*
 * Shortcut files through the shell's link object, and wrapping a shortcut
 * so that it starts its program through Zarn.
 *
 * A wrapped shortcut's arguments are "/J \"C\"" with C the former command
 * line (the target, quoted when it holds a blank, then a blank and the
 * arguments). Zarn takes its argument 2 as the command, so C is escaped by
 * the run-time's own splitting rules: a quote gets a backslash, and a run of
 * backslashes is doubled where it stands before a quote or at the end.
 * Earlier versions wrote the plain form instead (a backslash before each
 * quote, nothing else); unwrapping reads both (see ReadWrappedArguments).
 *
 * All text is UTF-16, as the link holds it and as Zarn takes its command
 * line: a path or argument outside the ANSI code page comes back whole.
 */
#include "Shortcut.h"
#include <shlobj.h>
#include <shellapi.h>
#include <string.h>

ShortcutInfo::ShortcutInfo() : wrapped(false), iconIndex(-1), icon(NULL), imageIndex(-1), cut(false) {}

ShortcutInfo::~ShortcutInfo()
{
    if (icon)
        DestroyIcon(icon);
}

static bool ContainsNoCase(const CStringW &text, LPCWSTR lowerAscii)
{
    CStringW lower(text);
    lower.MakeLower();
    return lower.Find(lowerAscii) >= 0;
}

static CStringW LinkFileName(const CStringW &linkPath)
{
    return ContainsNoCase(linkPath, L".lnk") ? linkPath : linkPath + L".lnk";
}

/* A value fetched into a zeroed field buffer: the shell may fill a short
   buffer to the brim without a terminator, and a cut may leave half of a
   surrogate pair. Any cut leaves at least 1023 units, so a value that long
   sets *cut (an uncut one of 1023 units cannot be told apart). */
static CStringW FieldText(WCHAR *buffer, bool *cut)
{
    int length = (int)wcsnlen(buffer, SHORTCUT_FIELD_SIZE);
    if (length >= SHORTCUT_FIELD_SIZE - 1) {
        *cut = true;
        length = SHORTCUT_FIELD_SIZE - 1;
        if (IS_HIGH_SURROGATE(buffer[length - 1]))
            length--;   /* its low half was cut off */
    }
    return CStringW(buffer, length);
}

/* text after a trip through the ANSI code page, as a system that keeps a
   link's path in the code page gives it back. */
static CStringW FoldedByCodePage(LPCWSTR text)
{
    char ansi[4 * MAX_PATH];
    WCHAR back[MAX_PATH];
    if (!WideCharToMultiByte(CP_ACP, 0, text, -1, ansi, sizeof ansi, NULL, NULL) ||
        !MultiByteToWideChar(CP_ACP, 0, ansi, -1, back, MAX_PATH))
        return CStringW();
    return back;
}

/* The link object of some systems (Wine) keeps the target path only in the
   code page, so GetPath gives back "Cafe ? ?" for "Café ☃", while the
   link's item list names every folder and file whole. When the target is
   exactly the item list's path folded by the code page, the item list's
   path is the true one. */
static void TakeWholeTarget(IShellLinkW *link, CStringW *target)
{
    LPITEMIDLIST items = NULL;
    if (FAILED(link->GetIDList(&items)) || !items)
        return;
    WCHAR path[MAX_PATH];
    if (SHGetPathFromIDListW(items, path) && *path && *target != path && FoldedByCodePage(path) == *target)
        *target = path;
    CoTaskMemFree(items);
}

/* The link object with its file interface, released together. */
struct LinkFile {
    IShellLinkW *link = NULL;
    IPersistFile *file = NULL;
    CStringW name;

    ~LinkFile()
    {
        if (file)
            file->Release();
        if (link)
            link->Release();
    }
    /* Loads the link; a name of MAX_PATH units or more is refused. */
    bool Open(const CStringW &fileName)
    {
        if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    (void **)&link))) {
            link = NULL;
            return false;
        }
        if (FAILED(link->QueryInterface(IID_IPersistFile, (void **)&file))) {
            file = NULL;
            return false;
        }
        if (fileName.IsEmpty() || fileName.GetLength() >= MAX_PATH)
            return false;
        name = fileName;
        return SUCCEEDED(file->Load(name, STGM_READ));
    }
};

/* The file name without its last four characters (normally ".lnk"); a
   surrogate pair counts as one character. */
static CStringW DisplayName(const CStringW &linkPath)
{
    CStringW name = linkPath.Mid(linkPath.ReverseFind('\\') + 1);
    int starts[4] = {0, 0, 0, 0};   /* where each of the last four characters starts */
    int count = 0;
    for (int i = 0; i < name.GetLength(); count++) {
        for (int k = 3; k > 0; k--)
            starts[k] = starts[k - 1];
        starts[0] = i;
        i += name.CharLength(i);
    }
    return count > 4 ? name.Left(starts[3]) : CStringW();
}

int ReadShortcut(CStringW linkPath, ShortcutInfo *info)
{
    CStringW fileName = LinkFileName(linkPath);

    info->wrapped = false;
    info->linkPath = linkPath;
    info->target.Empty();
    info->arguments.Empty();
    info->displayName.Empty();
    info->iconPath.Empty();
    info->workingDirectory.Empty();
    if (info->icon)
        DestroyIcon(info->icon);
    info->icon = NULL;
    info->iconIndex = -1;
    info->imageIndex = -1;
    info->cut = false;

    LinkFile lf;
    if (!lf.Open(fileName))
        return 0;

    WCHAR buffer[SHORTCUT_FIELD_SIZE];
    memset(buffer, 0, sizeof buffer);
    lf.link->GetPath(buffer, SHORTCUT_FIELD_SIZE, NULL, SLGP_UNCPRIORITY);
    info->target = FieldText(buffer, &info->cut);
    TakeWholeTarget(lf.link, &info->target);

    CStringW lower(info->target);
    lower.MakeLower();
    if (lower.Find(L"zarn.exe") >= 0)
        info->wrapped = true;
    if (lower.Find(L".exe") < 0 && lower.Find(L".com") < 0)
        return 0;

    memset(buffer, 0, sizeof buffer);
    lf.link->GetArguments(buffer, SHORTCUT_FIELD_SIZE);
    info->arguments = FieldText(buffer, &info->cut);

    info->displayName = DisplayName(info->linkPath);

    memset(buffer, 0, sizeof buffer);
    lf.link->GetIconLocation(buffer, SHORTCUT_FIELD_SIZE, &info->iconIndex);
    info->iconPath = FieldText(buffer, &info->cut);

    SHFILEINFOW sfi;
    memset(&sfi, 0, sizeof sfi);
    /* A failed call may leave something in hIcon; only a success gives an icon. */
    if (SHGetFileInfoW(info->iconPath.IsEmpty() ? info->target : info->iconPath, 0, &sfi, sizeof sfi,
                       SHGFI_ICON))
        info->icon = sfi.hIcon;

    memset(buffer, 0, sizeof buffer);
    lf.link->GetWorkingDirectory(buffer, SHORTCUT_FIELD_SIZE);
    info->workingDirectory = FieldText(buffer, &info->cut);
    return 1;
}

int WriteShortcut(CStringW linkPath, const ShortcutInfo *info)
{
    LinkFile lf;
    if (!lf.Open(LinkFileName(linkPath)))
        return 0;   /* only an existing shortcut is changed, none is created */
    lf.link->SetPath(info->target);
    lf.link->SetArguments(info->arguments);
    lf.link->SetIconLocation(info->iconPath, info->iconIndex);
    lf.link->SetWorkingDirectory(info->workingDirectory);
    return SUCCEEDED(lf.file->Save(lf.name, TRUE)) ? 1 : 0;
}

/* text with each quote escaped by a backslash and each run of backslashes
   before a quote doubled; also the run at the end when the text ends the
   quoted argument. */
static CStringW EscapeForArgument(const CStringW &text, bool endsArgument)
{
    CStringW out;
    int slashes = 0;
    for (int i = 0; i < text.GetLength(); i++) {
        WCHAR c = text.GetAt(i);
        if (c == '\\') {
            slashes++;
        } else {
            if (c == '"') {
                for (; slashes > 0; slashes--)
                    out += L'\\';
                out += L'\\';
            }
            slashes = 0;
        }
        out += c;
    }
    if (endsArgument)
        for (; slashes > 0; slashes--)
            out += L'\\';
    return out;
}

/* Position of the quote that ends the quoted text starting at text, or -1:
   as the run-time finds it, a quote after an even run of backslashes (none
   included); by the plain rule, a quote right after no backslash. */
static int FindClosingQuote(const CStringW &text, bool plain)
{
    int slashes = 0;
    for (int i = 0; i < text.GetLength(); i++) {
        WCHAR c = text.GetAt(i);
        if (c == '\\') {
            slashes++;
        } else {
            if (c == '"' && (plain ? slashes == 0 : !(slashes & 1)))
                return i;
            slashes = 0;
        }
    }
    return -1;
}

/* Undoes EscapeForArgument for the text before a closing quote. */
static CStringW UnescapeArgument(const CStringW &text)
{
    CStringW out;
    int slashes = 0;
    for (int i = 0; i < text.GetLength(); i++) {
        WCHAR c = text.GetAt(i);
        if (c == '\\') {
            slashes++;
            continue;
        }
        /* an odd run before a quote: half of it, the rest escaped the quote */
        for (int k = c == '"' ? slashes / 2 : slashes; k > 0; k--)
            out += L'\\';
        slashes = 0;
        out += c;
    }
    for (int k = slashes / 2; k > 0; k--)   /* the run before the closing quote */
        out += L'\\';
    return out;
}

/* Today's wrapped text for target and arguments. */
static CStringW WrappedArguments(const CStringW &target, const CStringW &arguments)
{
    CStringW escapedArgs = EscapeForArgument(arguments, true);
    CStringW targetPart;
    if (target.Find(' ') >= 0)
        targetPart = L"\\\"" + EscapeForArgument(target, true) + L"\\\"";
    else
        targetPart = EscapeForArgument(target, escapedArgs.IsEmpty());
    if (escapedArgs.IsEmpty())
        return L"/J \"" + targetPart + L"\"";
    return L"/J \"" + targetPart + L" " + escapedArgs + L"\"";
}

/* Target and arguments of a command: the target in quotes when it starts
   with one, else up to the first blank; false without a target. */
static bool SplitCommand(const CStringW &command, CStringW *target, CStringW *arguments)
{
    target->Empty();
    arguments->Empty();
    if (command.GetLength() && command.GetAt(0) == '"') {
        int end = command.Find('"', 1);
        if (end < 0)
            return false;
        *target = command.Mid(1, end - 1);
        *arguments = command.Mid(end + 1);
    } else {
        int blank = command.Find(' ');
        if (blank < 0) {
            *target = command;
        } else {
            *target = command.Left(blank);
            *arguments = command.Mid(blank + 1);
        }
    }
    arguments->Trim();
    return !target->IsEmpty();
}

/* The command quoted at the start of text (the opening quote dropped), read
   in one form; the position of its closing quote, or -1 when that form finds
   none or no target. */
static int ReadQuotedCommand(const CStringW &text, bool plain, CStringW *target, CStringW *arguments)
{
    int close = FindClosingQuote(text, plain);
    if (close < 0)
        return -1;
    CStringW command = text.Left(close);
    if (plain)
        command.Replace(L"\\\"", L"\"");
    else
        command = UnescapeArgument(command);
    return SplitCommand(command, target, arguments) ? close : -1;
}

/* Only white space follows the character at position at. */
static bool EndsText(const CStringW &text, int at)
{
    CStringW after = text.Mid(at + 1);
    return after.TrimLeft().IsEmpty();
}

/* The plain target and arguments of a wrapped shortcut's arguments; false
   when they cannot be read.

   Which form wrote the quoted command is decided from the text alone. Both
   readings are made: today's (the run-time's rules, as Zarn itself reads
   the text) and the plain one (a backslash-quote pair is a quote, any other
   quote closes). A reading counts when it finds its closing quote and a
   target. When only one counts, it is taken. When both count and differ,
   the one whose closing quote ends the arguments (nothing but white space
   after it) is taken, and today's when that does not tell them apart. So a
   text written today always comes back exactly (its closing quote is the
   last character, and the plain reading cannot close before it), and a
   plain text comes back as the plain rule restores it, except where the
   plain command held an even run of backslashes (two, four...) before a
   quote: that text is also today's form of another command, and is read as
   today's. */
static bool ReadWrappedArguments(const CStringW &wrapped, CStringW *target, CStringW *arguments)
{
    CStringW lower(wrapped);
    lower.MakeLower();
    int option = lower.Find(L"/j ");
    if (option < 0)
        return false;
    CStringW rest = wrapped.Mid(option + 3);
    rest.TrimLeft();
    if (rest.IsEmpty() || rest.GetAt(0) != '"') {
        *target = rest;   /* written by hand without quotes: the whole text */
        arguments->Empty();
        return !target->IsEmpty();
    }
    rest = rest.Mid(1);
    CStringW plainTarget, plainArguments;
    int today = ReadQuotedCommand(rest, false, target, arguments);
    int plain = ReadQuotedCommand(rest, true, &plainTarget, &plainArguments);
    if (plain >= 0 && (today < 0 || (EndsText(rest, plain) && !EndsText(rest, today)))) {
        *target = plainTarget;
        *arguments = plainArguments;
        return true;
    }
    return today >= 0;
}

int WrapShortcut(ShortcutInfo *info)
{
    if (info->cut || ContainsNoCase(info->target, L"zarn.exe"))
        return 0;

    WCHAR module[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, module, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return 0;   /* a cut path would name some other folder */
    CStringW self(module, (int)length);
    int slash = self.ReverseFind('\\');
    if (slash < 0)
        return 0;

    /* Written only when it is read back whole and unwraps to this very
       command (the arguments without their surrounding white space). */
    CStringW wrapped = WrappedArguments(info->target, info->arguments);
    if (wrapped.GetLength() >= SHORTCUT_FIELD_SIZE - 1)
        return 0;
    CStringW target, arguments, trimmed(info->arguments);
    trimmed.Trim();
    if (!ReadWrappedArguments(wrapped, &target, &arguments) || target != info->target || arguments != trimmed)
        return 0;

    if (info->iconPath.IsEmpty()) {
        info->iconPath = info->target;
        info->iconIndex = 0;
    }
    info->target = self.Left(slash) + L"\\zarn.exe";
    info->arguments = wrapped;
    return WriteShortcut(info->linkPath, info);
}

int UnwrapShortcut(ShortcutInfo *info)
{
    if (info->cut || !ContainsNoCase(info->target, L"zarn.exe"))
        return 0;
    CStringW target, arguments;
    if (!ReadWrappedArguments(info->arguments, &target, &arguments))
        return 0;

    CStringW lowerIcon(info->iconPath), lowerTarget(target);
    lowerIcon.MakeLower();
    lowerTarget.MakeLower();
    if (info->iconIndex == 0 && lowerIcon == lowerTarget)
        info->iconPath.Empty();
    info->target = target;
    info->arguments = arguments;
    return WriteShortcut(info->linkPath, info);
}
