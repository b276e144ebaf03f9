/*
 * Tests version-information lookup on shared libraries: finding the file, reading the fixed record
 * without mapping the module, and the errors reported for missing or damaged files. read_version
 * follows the caller's sequence: size the block, fetch it, then query the root path. It is used
 * against a prebuilt fixture, patched copies of that fixture, and minimal ELF images built in
 * memory. Name lookup is checked against DLL directories and against modules that are already
 * loaded.
 */
#include "winc/errors.h"
#include "winc/loader.h"
#include "winc/version.h"

#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The module directory comes from the build; the versioned fixture sits in c and an unversioned
// one in a.
const std::string module_dir = WINC_TEST_MODULE_DIR;
const std::string versioned = module_dir + "/c/winc_versioned.so";
const std::string unversioned = module_dir + "/a/winc_searchable.so";

// Widens byte by byte, so only ASCII paths convert correctly.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool mapped(const std::string& path)
{
    // RTLD_NOLOAD returns a handle only if the library is already mapped, and never loads it; the
    // dlclose drops the reference that dlopen added.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

struct fixed_info {
    bool ok = false;
    VS_FIXEDFILEINFO info{};
};

// The steps a caller takes: size, block, root query.
fixed_info read_version(const std::u16string& name)
{
    fixed_info out;
    // The handle is seeded with a non-zero value so the check below proves the size call writes 0
    // to it.
    DWORD handle = 77;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    // A size of 0 signals failure, and the caller stops there with ok left false.
    if (size == 0) return out;
    std::vector<uint8_t> block(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, block.data())) return out;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), u"\\", &value, &length)) return out;
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    // The fixed record is expected at the very start of the block.
    EXPECT_EQ(value, block.data());
    std::memcpy(&out.info, value, sizeof out.info);
    out.ok = true;
    return out;
}

void expect_test_versions(const VS_FIXEDFILEINFO& info)
{
    EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info.dwProductVersionMS, 0x00010002u);
    EXPECT_EQ(info.dwProductVersionLS, 0x00030004u);
    EXPECT_EQ(info.dwFileVersionMS, 0x00050006u);
    EXPECT_EQ(info.dwFileVersionLS, 0x00070008u);
}

TEST(VersionInfo, ReadFromTheFileWithoutLoadingIt)
{
    auto v = read_version(wide(versioned));
    ASSERT_TRUE(v.ok);
    expect_test_versions(v.info);
    // Reading the version must not have mapped the library.
    EXPECT_FALSE(mapped(versioned));
}

TEST(VersionInfo, BareNameResolvesLikeTheLoader)
{
    // Clearing the error first proves that the ERROR_FILE_NOT_FOUND comes from this call, because
    // the bare name is not on any search path yet.
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"winc_versioned.so", nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Found through the DLL directories, still without loading.
    DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(wide(module_dir + "/c").c_str());
    ASSERT_NE(cookie, nullptr);
    EXPECT_TRUE(read_version(u"winc_versioned.so").ok);
    EXPECT_FALSE(mapped(versioned));
    ASSERT_TRUE(RemoveDllDirectory(cookie));

    // A loaded module of that name comes first: a copy elsewhere, its product
    // version patched to tell it apart.
    std::ifstream in(versioned, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The first match of this byte pattern is taken as the start of the record, and offsetof then
    // finds the product-version field within it.
    const size_t record = bytes.find("\xBD\x04\xEF\xFE");
    ASSERT_NE(record, std::string::npos);
    // This overwrites the low byte of dwProductVersionMS, so 0x00010002 becomes 0x00010009 in the
    // copy.
    bytes[record + offsetof(VS_FIXEDFILEINFO, dwProductVersionMS)] = 9;
    winc_test::scratch_folder elsewhere;
    const std::string copy = elsewhere.write("winc_versioned.so", bytes);
    ASSERT_NE(LoadLibraryExW(wide(copy).c_str(), nullptr, 0), nullptr);
    // With the fixture directory searchable again, both copies could be found. Getting 0x00010009
    // back, even through a name that differs in case, shows the loaded module wins.
    ASSERT_NE(AddDllDirectory(wide(module_dir + "/c").c_str()), nullptr);
    auto v = read_version(u"WINC_VERSIONED.so");
    ASSERT_TRUE(v.ok);
    EXPECT_EQ(v.info.dwProductVersionMS, 0x00010009u);
}

TEST(VersionInfo, MissingRecordOrFileGivesZero)
{
    winc_test::scratch_folder dir;
    struct {
        std::string path;
        DWORD error;
    } cases[] = {
        {unversioned, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {dir / "missing.so", ERROR_FILE_NOT_FOUND},
        {dir.path(), ERROR_ACCESS_DENIED},
        {dir.write("empty.so", ""), ERROR_BAD_EXE_FORMAT},
        {dir.write("text.so", "just some text, long enough to hold an ELF header.........."), ERROR_BAD_EXE_FORMAT},
    };
    for (const auto& c : cases) {
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(wide(c.path).c_str(), nullptr), 0u) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        uint8_t block[64];
        // Fetching the block must fail on the same inputs, not just sizing.
        EXPECT_FALSE(GetFileVersionInfoW(wide(c.path).c_str(), 0, sizeof block, block)) << c.path;
    }
    EXPECT_EQ(GetFileVersionInfoSizeW(nullptr, nullptr), 0u);
}

TEST(VersionInfo, DamagedLibrariesAreRefusedSafely)
{
    std::ifstream in(versioned, std::ios::binary);
    const std::string whole{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GT(whole.size(), 1000u);
    winc_test::scratch_folder dir;
    // Cut anywhere, the section table (at the end of the file) is incomplete.
    for (size_t keep : {size_t(4), size_t(16), size_t(63), size_t(64), whole.size() / 2, whole.size() - 1}) {
        const std::string cut = dir.write("cut.so", whole.substr(0, keep));
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(wide(cut).c_str(), nullptr), 0u) << keep;
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << keep;
    }
    std::string big_endian = whole;
    // Only little-endian images are accepted, so flipping the data-encoding byte must be refused.
    big_endian[EI_DATA] = ELFDATA2MSB;
    std::string bad_class = whole;
    // A class value that is neither 32- nor 64-bit must be refused.
    bad_class[EI_CLASS] = 7;
    for (const std::string& bytes : {big_endian, bad_class}) {
        const std::string file = dir.write("odd.so", bytes);
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(wide(file).c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    }
}

// A minimal ELF file with a section-name table and a version section, so both
// classes and the extended section numbering are read through the same path.
template <class Ehdr, class Shdr>
std::string synthetic_elf(unsigned char elf_class, bool extended_numbering, const VS_FIXEDFILEINFO& record)
{
    // The name table has ".shstrtab" at offset 1 and ".winc_version" at offset 11, which the
    // sh_name fields below point at.
    const char names[] = "\0.shstrtab\0.winc_version";
    const size_t names_at = sizeof(Ehdr);
    // Rounds up to a multiple of 8. For a 64-bit header, 64 + 25 gives 96; for a 32-bit one, 52 +
    // 25 gives 80.
    const size_t record_at = (names_at + sizeof names + 7) & ~size_t(7);
    const size_t table_at = record_at + sizeof record;
    // Three section headers: entry 0, the name table, and the version section.
    std::string out(table_at + 3 * sizeof(Shdr), '\0');

    Ehdr h{};
    std::memcpy(h.e_ident, ELFMAG, SELFMAG);
    h.e_ident[EI_CLASS] = elf_class;
    h.e_ident[EI_DATA] = ELFDATA2LSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_type = ET_DYN;
    h.e_version = EV_CURRENT;
    h.e_ehsize = sizeof(Ehdr);
    h.e_shoff = table_at;
    h.e_shentsize = sizeof(Shdr);
    // With extended numbering, e_shnum is 0 and e_shstrndx is SHN_XINDEX, so the real count and
    // name-table index must be read from entry 0.
    h.e_shnum = extended_numbering ? 0 : 3;
    h.e_shstrndx = extended_numbering ? SHN_XINDEX : 1;

    Shdr table[3] = {};
    if (extended_numbering) {
        // Entry 0 carries the section count in sh_size and the name-table index in sh_link.
        table[0].sh_size = 3;
        table[0].sh_link = 1;
    }
    table[1].sh_name = 1;
    table[1].sh_type = SHT_STRTAB;
    table[1].sh_offset = names_at;
    table[1].sh_size = sizeof names;
    table[2].sh_name = 11;
    table[2].sh_type = SHT_PROGBITS;
    table[2].sh_offset = record_at;
    table[2].sh_size = sizeof record;

    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + names_at, names, sizeof names);
    std::memcpy(out.data() + record_at, &record, sizeof record);
    std::memcpy(out.data() + table_at, table, sizeof table);
    return out;
}

TEST(VersionInfo, BothElfClassesAreRead)
{
    VS_FIXEDFILEINFO record{};
    record.dwSignature = VS_FFI_SIGNATURE;
    // These values differ from the fixture's, so a successful read cannot have come from the other
    // file.
    record.dwProductVersionMS = 0x00090008;
    record.dwProductVersionLS = 0x00070006;
    winc_test::scratch_folder dir;
    const std::string files[] = {
        dir.write("elf32.so", synthetic_elf<Elf32_Ehdr, Elf32_Shdr>(ELFCLASS32, false, record)),
        dir.write("elf32x.so", synthetic_elf<Elf32_Ehdr, Elf32_Shdr>(ELFCLASS32, true, record)),
        dir.write("elf64.so", synthetic_elf<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, false, record)),
        dir.write("elf64x.so", synthetic_elf<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, true, record)),
    };
    for (const auto& file : files) {
        auto v = read_version(wide(file));
        ASSERT_TRUE(v.ok) << file;
        EXPECT_EQ(v.info.dwProductVersionMS, 0x00090008u) << file;
        EXPECT_EQ(v.info.dwProductVersionLS, 0x00070006u) << file;
    }

    // A record too short to hold the fixed information is damage, not a record.
    std::string shorter = synthetic_elf<Elf64_Ehdr, Elf64_Shdr>(ELFCLASS64, false, record);
    Elf64_Ehdr h;
    std::memcpy(&h, shorter.data(), sizeof h);
    Elf64_Shdr version_section;
    // The version section is entry 2 of the table, so its header is located and patched in place.
    const size_t at = h.e_shoff + 2 * sizeof(Elf64_Shdr);
    std::memcpy(&version_section, shorter.data() + at, sizeof version_section);
    // 8 bytes is less than a VS_FIXEDFILEINFO, so the file must be refused as damaged.
    version_section.sh_size = 8;
    std::memcpy(shorter.data() + at, &version_section, sizeof version_section);
    SetLastError(0);
    EXPECT_EQ(GetFileVersionInfoSizeW(wide(dir.write("short.so", shorter)).c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST(VersionInfo, OnlyTheRootBlockIsAnswered)
{
    const std::u16string name = wide(versioned);
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), nullptr);
    ASSERT_GE(size, sizeof(VS_FIXEDFILEINFO));
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(name.c_str(), 0, size, block.data()));
    void* value = nullptr;
    UINT length = 0;
    // The empty path, string-table lookups and translation lookups are all refused; only the root
    // path answers.
    for (const char16_t* other : {u"", u"\\StringFileInfo\\040904b0\\ProductVersion", u"\\VarFileInfo\\Translation"})
        EXPECT_FALSE(VerQueryValueW(block.data(), other, &value, &length));
    // A null block is refused.
    EXPECT_FALSE(VerQueryValueW(nullptr, u"\\", &value, &length));
    block[0] ^= 0xFF; // the signature
    // Once the block is corrupted, even the root query must fail.
    EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &value, &length));
}

} // namespace
