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

static bool ContainsNoCase(const CString &text, LPCSTR lowerAscii)
{
    CString lower(text);
    lower.MakeLower();
    return lower.Find(lowerAscii) >= 0;
}

static CString LinkFileName(const CString &linkPath)
{
    return ContainsNoCase(linkPath, ".lnk") ? linkPath : linkPath + ".lnk";
}

/* The wide name for Load and Save; false when it does not fit MAX_PATH. */
static bool WideFileName(const CString &fileName, WCHAR wide[MAX_PATH])
{
    return MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, fileName, -1, wide, MAX_PATH) > 0;
}

/* A value fetched into a zeroed field buffer: the shell may fill a short
   buffer to the brim without a terminator, and a cut may leave half a
   character. Any cut leaves at least 1023 bytes, so a value that long sets
   *cut (an uncut one of 1023 bytes cannot be told apart). */
static CString FieldText(char *buffer, bool *cut)
{
    if (strnlen(buffer, SHORTCUT_FIELD_SIZE) >= SHORTCUT_FIELD_SIZE - 1)
        *cut = true;
    buffer[SHORTCUT_FIELD_SIZE - 1] = 0;
    int end = 0;
    for (int i = 0; buffer[i]; ) {
        int n = CString::CharLength(buffer + i);
        if (n == 1 && IsDBCSLeadByte((BYTE)buffer[i]))
            break;   /* a lead byte whose trail was cut off */
        i += n;
        end = i;
    }
    return CString(buffer, end);
}

/* The link object with its file interface, released together. */
struct LinkFile {
    IShellLinkA *link = NULL;
    IPersistFile *file = NULL;
    WCHAR name[MAX_PATH];

    ~LinkFile()
    {
        if (file)
            file->Release();
        if (link)
            link->Release();
    }
    bool Open(const CString &fileName)
    {
        if (FAILED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                    (void **)&link))) {
            link = NULL;
            return false;
        }
        if (FAILED(link->QueryInterface(IID_IPersistFile, (void **)&file))) {
            file = NULL;
            return false;
        }
        if (!WideFileName(fileName, name))
            return false;
        return SUCCEEDED(file->Load(name, STGM_READ));
    }
};

/* The file name without its last four characters (normally ".lnk"). */
static CString DisplayName(const CString &linkPath)
{
    CString name = linkPath.Mid(linkPath.ReverseFind('\\') + 1);
    int starts[4] = {0, 0, 0, 0};   /* where each of the last four characters starts */
    int count = 0;
    for (int i = 0; i < name.GetLength(); count++) {
        for (int k = 3; k > 0; k--)
            starts[k] = starts[k - 1];
        starts[0] = i;
        i += CString::CharLength((LPCSTR)name + i);
    }
    return count > 4 ? name.Left(starts[3]) : CString();
}

int ReadShortcut(CString linkPath, ShortcutInfo *info)
{
    CString fileName = LinkFileName(linkPath);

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

    char buffer[SHORTCUT_FIELD_SIZE];
    memset(buffer, 0, sizeof buffer);
    lf.link->GetPath(buffer, sizeof buffer, NULL, SLGP_UNCPRIORITY);
    info->target = FieldText(buffer, &info->cut);

    CString lower(info->target);
    lower.MakeLower();
    if (lower.Find("zarn.exe") >= 0)
        info->wrapped = true;
    if (lower.Find(".exe") < 0 && lower.Find(".com") < 0)
        return 0;

    memset(buffer, 0, sizeof buffer);
    lf.link->GetArguments(buffer, sizeof buffer);
    info->arguments = FieldText(buffer, &info->cut);

    info->displayName = DisplayName(info->linkPath);

    memset(buffer, 0, sizeof buffer);
    lf.link->GetIconLocation(buffer, sizeof buffer, &info->iconIndex);
    info->iconPath = FieldText(buffer, &info->cut);

    SHFILEINFOA sfi;
    memset(&sfi, 0, sizeof sfi);
    /* A failed call may leave something in hIcon; only a success gives an icon. */
    if (SHGetFileInfoA(info->iconPath.IsEmpty() ? info->target : info->iconPath, 0, &sfi, sizeof sfi,
                       SHGFI_ICON))
        info->icon = sfi.hIcon;

    memset(buffer, 0, sizeof buffer);
    lf.link->GetWorkingDirectory(buffer, sizeof buffer);
    info->workingDirectory = FieldText(buffer, &info->cut);
    return 1;
}

int WriteShortcut(CString linkPath, const ShortcutInfo *info)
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
static CString EscapeForArgument(const CString &text, bool endsArgument)
{
    CString out;
    LPCSTR s = text;
    char *d = out.GetBuffer(text.GetLength() * 2 + 1);
    int slashes = 0;
    for (int i = 0; s[i]; ) {
        int n = CString::CharLength(s + i);
        if (n == 1 && s[i] == '\\') {
            slashes++;
        } else {
            if (n == 1 && s[i] == '"') {
                for (; slashes > 0; slashes--)
                    *d++ = '\\';
                *d++ = '\\';
            }
            slashes = 0;
        }
        memcpy(d, s + i, n);
        d += n;
        i += n;
    }
    if (endsArgument)
        for (; slashes > 0; slashes--)
            *d++ = '\\';
    out.ReleaseBuffer((int)(d - (LPCSTR)out));
    return out;
}

/* Position of the quote that ends the quoted text starting at text, or -1:
   as the run-time finds it, a quote after an even run of backslashes (none
   included); by the plain rule, a quote right after no backslash. */
static int FindClosingQuote(const CString &text, bool plain)
{
    LPCSTR s = text;
    int slashes = 0;
    for (int i = 0; s[i]; ) {
        int n = CString::CharLength(s + i);
        if (n == 1 && s[i] == '\\') {
            slashes++;
        } else {
            if (n == 1 && s[i] == '"' && (plain ? slashes == 0 : !(slashes & 1)))
                return i;
            slashes = 0;
        }
        i += n;
    }
    return -1;
}

/* Undoes EscapeForArgument for the text before a closing quote. */
static CString UnescapeArgument(const CString &text)
{
    CString out;
    LPCSTR s = text;
    char *d = out.GetBuffer(text.GetLength());
    int slashes = 0;
    for (int i = 0; s[i]; ) {
        int n = CString::CharLength(s + i);
        if (n == 1 && s[i] == '\\') {
            slashes++;
            i++;
            continue;
        }
        /* an odd run before a quote: half of it, the rest escaped the quote */
        for (int k = (n == 1 && s[i] == '"') ? slashes / 2 : slashes; k > 0; k--)
            *d++ = '\\';
        slashes = 0;
        memcpy(d, s + i, n);
        d += n;
        i += n;
    }
    for (int k = slashes / 2; k > 0; k--)   /* the run before the closing quote */
        *d++ = '\\';
    out.ReleaseBuffer((int)(d - (LPCSTR)out));
    return out;
}

/* Today's wrapped text for target and arguments. */
static CString WrappedArguments(const CString &target, const CString &arguments)
{
    CString escapedArgs = EscapeForArgument(arguments, true);
    CString targetPart;
    if (target.Find(' ') >= 0)
        targetPart.Format("\\\"%s\\\"", (LPCSTR)EscapeForArgument(target, true));
    else
        targetPart = EscapeForArgument(target, escapedArgs.IsEmpty());
    CString wrapped;
    if (escapedArgs.IsEmpty())
        wrapped.Format("/J \"%s\"", (LPCSTR)targetPart);
    else
        wrapped.Format("/J \"%s %s\"", (LPCSTR)targetPart, (LPCSTR)escapedArgs);
    return wrapped;
}

/* Target and arguments of a command: the target in quotes when it starts
   with one, else up to the first blank; false without a target. */
static bool SplitCommand(const CString &command, CString *target, CString *arguments)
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
static int ReadQuotedCommand(const CString &text, bool plain, CString *target, CString *arguments)
{
    int close = FindClosingQuote(text, plain);
    if (close < 0)
        return -1;
    CString command = text.Left(close);
    if (plain)
        command.Replace("\\\"", "\"");
    else
        command = UnescapeArgument(command);
    return SplitCommand(command, target, arguments) ? close : -1;
}

/* Only white space follows the character at position at. */
static bool EndsText(const CString &text, int at)
{
    CString after = text.Mid(at + 1);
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
static bool ReadWrappedArguments(const CString &wrapped, CString *target, CString *arguments)
{
    CString lower(wrapped);
    lower.MakeLower();
    int option = lower.Find("/j ");
    if (option < 0)
        return false;
    CString rest = wrapped.Mid(option + 3);
    rest.TrimLeft();
    if (rest.IsEmpty() || rest.GetAt(0) != '"') {
        *target = rest;   /* written by hand without quotes: the whole text */
        arguments->Empty();
        return !target->IsEmpty();
    }
    rest = rest.Mid(1);
    CString plainTarget, plainArguments;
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
    if (info->cut || ContainsNoCase(info->target, "zarn.exe"))
        return 0;

    char module[MAX_PATH];
    DWORD length = GetModuleFileNameA(NULL, module, sizeof module);
    if (!length || length >= sizeof module)
        return 0;   /* a cut path would name some other folder */
    CString self(module, (int)length);
    int slash = self.ReverseFind('\\');
    if (slash < 0)
        return 0;

    /* Written only when it is read back whole and unwraps to this very
       command (the arguments without their surrounding white space). */
    CString wrapped = WrappedArguments(info->target, info->arguments);
    if (wrapped.GetLength() >= SHORTCUT_FIELD_SIZE - 1)
        return 0;
    CString target, arguments, trimmed(info->arguments);
    trimmed.Trim();
    if (!ReadWrappedArguments(wrapped, &target, &arguments) || target != info->target || arguments != trimmed)
        return 0;

    if (info->iconPath.IsEmpty()) {
        info->iconPath = info->target;
        info->iconIndex = 0;
    }
    info->target = self.Left(slash) + "\\zarn.exe";
    info->arguments = wrapped;
    return WriteShortcut(info->linkPath, info);
}

int UnwrapShortcut(ShortcutInfo *info)
{
    if (info->cut || !ContainsNoCase(info->target, "zarn.exe"))
        return 0;
    CString target, arguments;
    if (!ReadWrappedArguments(info->arguments, &target, &arguments))
        return 0;

    CString lowerIcon(info->iconPath), lowerTarget(target);
    lowerIcon.MakeLower();
    lowerTarget.MakeLower();
    if (info->iconIndex == 0 && lowerIcon == lowerTarget)
        info->iconPath.Empty();
    info->target = target;
    info->arguments = arguments;
    return WriteShortcut(info->linkPath, info);
}
