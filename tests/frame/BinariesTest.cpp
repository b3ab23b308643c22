// What the built files are: machine type, ZarnDLL's exports and imports,
// its shared section, and Zarn's icon: both builds' files, from either build.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Support.h"

namespace {

struct PeFile {
    std::string bytes;
    const IMAGE_NT_HEADERS32 *nt32 = nullptr;
    const IMAGE_NT_HEADERS64 *nt64 = nullptr;
    const IMAGE_SECTION_HEADER *sections = nullptr;
    int nsections = 0;

    bool Load(const std::string &path)
    {
        bytes = ReadTextFile(path);
        if (bytes.size() < sizeof(IMAGE_DOS_HEADER))
            return false;
        auto dos = (const IMAGE_DOS_HEADER *)bytes.data();
        // The NT headers are read at e_lfanew, so a file that ends within 256 bytes of that offset
        // is refused before any header field is touched.
        if (dos->e_magic != IMAGE_DOS_SIGNATURE || (size_t)dos->e_lfanew + 256 > bytes.size())
            return false;
        // The 32-bit layout is read first because Signature, FileHeader and OptionalHeader.Magic
        // sit at the same offsets in both layouts; only Magic decides which of nt32 or nt64 is
        // kept.
        auto nt = (const IMAGE_NT_HEADERS32 *)(bytes.data() + dos->e_lfanew);
        if (nt->Signature != IMAGE_NT_SIGNATURE)
            return false;
        if (nt->OptionalHeader.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
            nt64 = (const IMAGE_NT_HEADERS64 *)nt;
        else
            nt32 = nt;
        // IMAGE_FIRST_SECTION steps past the optional header by FileHeader.SizeOfOptionalHeader,
        // so the 32-bit view finds the section table for 64-bit files as well.
        sections = IMAGE_FIRST_SECTION(nt);
        nsections = nt->FileHeader.NumberOfSections;
        return true;
    }
    // Reads whichever header Load kept; after a failed Load both are null, so this and Dir must
    // only follow a successful Load.
    WORD Machine() const { return nt32 ? nt32->FileHeader.Machine : nt64->FileHeader.Machine; }
    IMAGE_DATA_DIRECTORY Dir(int i) const
    {
        return nt32 ? nt32->OptionalHeader.DataDirectory[i] : nt64->OptionalHeader.DataDirectory[i];
    }
    // Maps an RVA to a pointer into bytes through the section that holds it, sized by the larger
    // of virtual and raw size. For example, a section at VirtualAddress 0x2000 with
    // PointerToRawData 0x600 turns rva 0x2010 into file offset 0x610. An RVA in no section gives
    // nullptr.
    const char *At(DWORD rva) const
    {
        for (int i = 0; i < nsections; i++) {
            const IMAGE_SECTION_HEADER &s = sections[i];
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + std::max(s.Misc.VirtualSize, s.SizeOfRawData))
                return bytes.data() + s.PointerToRawData + (rva - s.VirtualAddress);
        }
        return nullptr;
    }
    const IMAGE_SECTION_HEADER *Section(const char *name) const
    {
        for (int i = 0; i < nsections; i++)
            if (strncmp((const char *)sections[i].Name, name, 8) == 0)
                return &sections[i];
        return nullptr;
    }
    // Each name maps to Base plus its entry in AddressOfNameOrdinals. Two extra keys starting with
    // '#' carry the function count and the base, so the map holds the name count plus two. For
    // example, three names give a size of 5.
    std::map<std::string, DWORD> Exports() const   // name -> ordinal
    {
        std::map<std::string, DWORD> out;
        IMAGE_DATA_DIRECTORY d = Dir(IMAGE_DIRECTORY_ENTRY_EXPORT);
        auto ed = (const IMAGE_EXPORT_DIRECTORY *)At(d.VirtualAddress);
        // With no export directory the map is empty, and callers using operator[] then read 0 for
        // the '#' keys.
        if (!ed)
            return out;
        auto names = (const DWORD *)At(ed->AddressOfNames);
        auto ords = (const WORD *)At(ed->AddressOfNameOrdinals);
        for (DWORD i = 0; i < ed->NumberOfNames; i++)
            out[At(names[i])] = ed->Base + ords[i];
        out["#count"] = ed->NumberOfFunctions;
        out["#base"] = ed->Base;
        return out;
    }
    std::vector<std::string> Imports() const
    {
        std::vector<std::string> out;
        IMAGE_DATA_DIRECTORY d = Dir(IMAGE_DIRECTORY_ENTRY_IMPORT);
        // The descriptor array ends at the first entry whose Name is 0. Names are lowercased so
        // that a comparison with "kernel32.dll" ignores how the file spells them.
        for (auto id = (const IMAGE_IMPORT_DESCRIPTOR *)At(d.VirtualAddress); id && id->Name; id++) {
            std::string n = At(id->Name);
            std::transform(n.begin(), n.end(), n.begin(), ::tolower);
            out.push_back(n);
        }
        return out;
    }
};

// For example, arch "x64" and file "zarn.exe" give BinDir() + "..\\..\\x64\\bin\\zarn.exe".
std::string BuildBin(const char *arch, const char *file)
{
    // bin is build\<arch>\bin of the build that runs the test; the two
    // builds sit side by side.
    return BinDir() + "..\\..\\" + arch + "\\bin\\" + file;
}

// pe32plus is the expected answer to whether Load kept the 64-bit header, checked as nt64 !=
// nullptr.
struct ArchCase {
    const char *arch;
    WORD machine;
    bool pe32plus;
};

class Binaries : public ::testing::TestWithParam<ArchCase> {};

TEST_P(Binaries, MachineTypeOfEveryFile)
{
    for (const char *file : {"zarn.exe", "ZarnDLL.DLL"}) {
        PeFile pe;
        ASSERT_TRUE(pe.Load(BuildBin(GetParam().arch, file))) << GetParam().arch << " " << file;
        EXPECT_EQ(GetParam().machine, pe.Machine()) << file;
        EXPECT_EQ(GetParam().pe32plus, pe.nt64 != nullptr) << file;
    }
}

TEST_P(Binaries, HookLibraryExportsAndSharedSection)
{
    PeFile pe;
    ASSERT_TRUE(pe.Load(BuildBin(GetParam().arch, "ZarnDLL.DLL")));
    std::map<std::string, DWORD> ex = pe.Exports();
    EXPECT_EQ(2u, ex["#base"]);      // no ordinal 1
    EXPECT_EQ(3u, ex["#count"]);
    EXPECT_EQ(5u, ex.size());        // exactly three names, undecorated
    EXPECT_EQ(2u, ex["GetMsgProc"]);
    EXPECT_EQ(3u, ex["StartHook"]);
    EXPECT_EQ(4u, ex["EndHook"]);

    const IMAGE_SECTION_HEADER *shared = pe.Section(".shared");
    ASSERT_NE(nullptr, shared);
    EXPECT_TRUE(shared->Characteristics & IMAGE_SCN_MEM_SHARED);
    EXPECT_TRUE(shared->Characteristics & IMAGE_SCN_MEM_READ);
    EXPECT_TRUE(shared->Characteristics & IMAGE_SCN_MEM_WRITE);
    EXPECT_GE(shared->Misc.VirtualSize, pe.nt64 ? 8u : 4u);   // one window handle

    // Every import must be one of the two; an empty import list also passes.
    for (const std::string &dll : pe.Imports())
        EXPECT_TRUE(dll == "kernel32.dll" || dll == "user32.dll") << "imports " << dll;
}

TEST_P(Binaries, ZarnImportsNoRunTimeDll)
{
    PeFile pe;
    ASSERT_TRUE(pe.Load(BuildBin(GetParam().arch, "zarn.exe")));
    for (const std::string &dll : pe.Imports()) {
        EXPECT_EQ(std::string::npos, dll.find("libgcc")) << dll;
        EXPECT_EQ(std::string::npos, dll.find("libstdc")) << dll;
        EXPECT_EQ(std::string::npos, dll.find("winpthread")) << dll;
    }
}

#pragma pack(push, 2)
// One entry of a group icon directory. pack(2) keeps it at 14 bytes, so stepping by sizeof from
// the 6-byte header walks the entries as stored.
struct GroupIconEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

TEST_P(Binaries, ZarnIcon101HasBothSizesIn16Colours)
{
    HMODULE m = LoadLibraryExA(BuildBin(GetParam().arch, "zarn.exe").c_str(), NULL,
                               LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, m);
    HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(101), RT_GROUP_ICON);
    ASSERT_NE(nullptr, r);
    const BYTE *dir = (const BYTE *)LockResource(LoadResource(m, r));
    // The directory header is three WORDs (reserved, type, count); the count is the third, at
    // offset 4.
    WORD count = *(const WORD *)(dir + 4);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; i++) {
        auto e = (const GroupIconEntry *)(dir + 6 + i * sizeof(GroupIconEntry));
        sizes.push_back(e->width);
        EXPECT_EQ(e->width, e->height);
        EXPECT_EQ(4, e->bitCount);   // 16 colours
    }
    std::sort(sizes.begin(), sizes.end());
    // After sorting, the widths must be exactly 16 and 32, so a third icon or two of one size
    // fails.
    EXPECT_EQ((std::vector<int>{16, 32}), sizes);
    FreeLibrary(m);
}

TEST_P(Binaries, EveryFileCarriesVersionInformation)
{
    for (const char *file : {"zarn.exe", "ZarnDLL.DLL", "Zarninst.exe"}) {
        std::string path = BuildBin(GetParam().arch, file);
        DWORD handle = 0;
        // A size of 0 means the file has no version resource or could not be read.
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        ASSERT_NE(0u, size) << file;
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));
        VS_FIXEDFILEINFO *fixed = nullptr;
        UINT len = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", (void **)&fixed, &len)) << file;
        EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
        char *name = nullptr;
        EXPECT_TRUE(VerQueryValueA(info.data(), "\\StringFileInfo\\041104b0\\ProductName",
                                   (void **)&name, &len)) << file;
    }
}

// The x64 package's 32-bit hook helper comes from the x86 build: a 32-bit
// GUI program that, like ZarnDLL, needs nothing but the two system DLLs.
TEST(HookHelper, Is32BitAndImportsSystemLibrariesOnly)
{
    std::string path = BuildBin("x86", "ZarnHook.exe");
    PeFile pe;
    ASSERT_TRUE(pe.Load(path)) << path;
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, pe.Machine());
    ASSERT_NE(nullptr, pe.nt32);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, pe.nt32->OptionalHeader.Subsystem);
    std::vector<std::string> imports = pe.Imports();
    std::sort(imports.begin(), imports.end());
    // Sorting lets the comparison ignore import order, but a missing or extra DLL still fails.
    EXPECT_EQ((std::vector<std::string>{"kernel32.dll", "user32.dll"}), imports);
    EXPECT_NE(0u, GetFileVersionInfoSizeA(path.c_str(), NULL));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(BuildBin("x64", "ZarnHook.exe").c_str()))
        << "only the x86 build makes the helper";
}

// The name generator uses arch, so each test runs once per build under names ending in /x86 and
// /x64.
INSTANTIATE_TEST_SUITE_P(Builds, Binaries, ::testing::Values(
    ArchCase{"x86", IMAGE_FILE_MACHINE_I386, false},
    ArchCase{"x64", IMAGE_FILE_MACHINE_AMD64, true}),
    [](const ::testing::TestParamInfo<ArchCase> &i) { return std::string(i.param.arch); });

}  // namespace
