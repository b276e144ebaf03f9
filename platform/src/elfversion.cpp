// Version records read straight from ELF files (32- and 64-bit, little-endian):
// the section ".winc_version" holds a VS_FIXEDFILEINFO. The file is never
// loaded, so asking for the version of a library runs none of its code.
#include "winc/version.h"

#include "loader_internal.h"
#include "winc/errors.h"
#include "winc/text.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the ELF headers are read in host byte order");

namespace {

constexpr char section_name[] = ".winc_version";
// A record is 52 bytes; anything much larger is a damaged file, not a record.
constexpr uint64_t largest_block = 64 * 1024;

class elf_file {
public:
    // EACCES maps to ERROR_ACCESS_DENIED and other open failures to ERROR_FILE_NOT_FOUND. size_ is
    // set only for an opened regular file.
    explicit elf_file(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        struct stat st {};
        if (fd_ < 0) {
            error_ = errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        } else if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
            // If fstat failed, st is still zeroed, so the result is ERROR_FILE_NOT_FOUND; a
            // directory gives ERROR_ACCESS_DENIED.
            error_ = S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND;
        } else {
            size_ = uint64_t(st.st_size);
        }
    }
    ~elf_file()
    {
        if (fd_ >= 0) close(fd_);
    }
    elf_file(const elf_file&) = delete;
    elf_file& operator=(const elf_file&) = delete;

    DWORD open_error() const { return error_; }

    // Whole reads inside the file only.
    bool read(uint64_t offset, void* out, uint64_t n) const
    {
        // Written as n > size_ - offset so that offset + n cannot overflow.
        if (offset > size_ || n > size_ - offset) return false;
        auto* p = static_cast<char*>(out);
        while (n > 0) {
            ssize_t got = pread(fd_, p, size_t(n), off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            // A zero-byte read means the file ended early, so a partial read counts as failure.
            if (got <= 0) return false;
            p += got;
            offset += uint64_t(got);
            n -= uint64_t(got);
        }
        return true;
    }

private:
    int fd_;
    DWORD error_ = ERROR_SUCCESS;
    uint64_t size_ = 0;
};

struct block_result {
    DWORD error = ERROR_SUCCESS;
    std::vector<uint8_t> bytes;
};

block_result failure(DWORD error) { return {error, {}}; }

template <class Ehdr, class Shdr>
block_result read_block(const elf_file& file)
{
    Ehdr header{};
    if (!file.read(0, &header, sizeof header)) return failure(ERROR_BAD_EXE_FORMAT);
    // A file without a section table has no record, which is not the same as a damaged file.
    if (header.e_shoff == 0) return failure(ERROR_RESOURCE_TYPE_NOT_FOUND);
    if (header.e_shentsize != sizeof(Shdr)) return failure(ERROR_BAD_EXE_FORMAT);

    const uint64_t table = header.e_shoff;
    auto section = [&](uint64_t index, Shdr& out) { return file.read(table + index * sizeof(Shdr), &out, sizeof out); };

    // Counts too large for the header live in the first section's entry.
    Shdr first{};
    if (!section(0, first)) return failure(ERROR_BAD_EXE_FORMAT);
    // With extended numbering, e_shnum is 0 and the real count sits in section 0's sh_size;
    // SHN_XINDEX likewise moves the name-table index into sh_link.
    const uint64_t count = header.e_shnum ? header.e_shnum : uint64_t(first.sh_size);
    const uint64_t names_index = header.e_shstrndx == SHN_XINDEX ? uint64_t(first.sh_link) : header.e_shstrndx;
    Shdr names{};
    // Capping the count at 2^24 bounds the loop on a damaged header.
    if (names_index >= count || count > (uint64_t(1) << 24) || !section(names_index, names) ||
        names.sh_type == SHT_NOBITS)
        return failure(ERROR_BAD_EXE_FORMAT);

    // Starts at 1 because section 0 is the null entry.
    for (uint64_t i = 1; i < count; ++i) {
        Shdr s{};
        if (!section(i, s)) return failure(ERROR_BAD_EXE_FORMAT);
        if (s.sh_name >= names.sh_size) continue;
        char name[sizeof section_name] = {};
        // Reads the name with its terminator, 14 bytes, and requires all of them to match, so
        // ".winc_version2" is skipped. A name with fewer than 14 bytes left in the table is also
        // skipped.
        const uint64_t n = std::min<uint64_t>(sizeof name, names.sh_size - s.sh_name);
        if (!file.read(uint64_t(names.sh_offset) + s.sh_name, name, n)) return failure(ERROR_BAD_EXE_FORMAT);
        if (n < sizeof name || std::memcmp(name, section_name, sizeof name) != 0) continue;

        // The first section with the right name decides the result: if its size or type is wrong,
        // the file is reported damaged and later sections are not searched.
        if (s.sh_type == SHT_NOBITS || s.sh_size < sizeof(VS_FIXEDFILEINFO) || s.sh_size > largest_block)
            return failure(ERROR_BAD_EXE_FORMAT);
        block_result result;
        result.bytes.resize(size_t(s.sh_size));
        if (!file.read(s.sh_offset, result.bytes.data(), s.sh_size)) return failure(ERROR_BAD_EXE_FORMAT);
        return result;
    }
    return failure(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

block_result version_block(LPCWSTR name)
{
    if (!name || !*name) return failure(ERROR_INVALID_PARAMETER);
    bool ok = false;
    const std::string utf8 = winc::utf16_to_utf8(name, &ok);
    // Text that does not convert from UTF-16 cannot name a file, so it is reported as not found.
    if (!ok) return failure(ERROR_FILE_NOT_FOUND);
    const auto path = winc::loader::locate_file(utf8);
    if (!path) return failure(ERROR_FILE_NOT_FOUND);

    const elf_file file(*path);
    if (file.open_error() != ERROR_SUCCESS) return failure(file.open_error());
    unsigned char ident[EI_NIDENT] = {};
    // Only little-endian ELF files are read; the class byte then picks the 32- or 64-bit layouts.
    if (!file.read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB)
        return failure(ERROR_BAD_EXE_FORMAT);
    switch (ident[EI_CLASS]) {
    case ELFCLASS32: return read_block<Elf32_Ehdr, Elf32_Shdr>(file);
    case ELFCLASS64: return read_block<Elf64_Ehdr, Elf64_Shdr>(file);
    default: return failure(ERROR_BAD_EXE_FORMAT);
    }
}

} // namespace

extern "C" DWORD GetFileVersionInfoSizeW(LPCWSTR name, LPDWORD handle)
{
    if (handle) *handle = 0;
    const block_result block = version_block(name);
    if (block.error != ERROR_SUCCESS) {
        SetLastError(block.error);
        return 0;
    }
    // The size is that of the whole section, which may be larger than the 52-byte record.
    return DWORD(block.bytes.size());
}

extern "C" BOOL GetFileVersionInfoW(LPCWSTR name, DWORD, DWORD size, LPVOID data)
{
    if (!data || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const block_result block = version_block(name);
    if (block.error != ERROR_SUCCESS) {
        SetLastError(block.error);
        return FALSE;
    }
    // A buffer smaller than the block still succeeds and receives only the first size bytes.
    std::memcpy(data, block.bytes.data(), std::min<size_t>(size, block.bytes.size()));
    return TRUE;
}

extern "C" BOOL VerQueryValueW(LPCVOID block, LPCWSTR sub_block, LPVOID* value, UINT* length)
{
    // Reads the first four bytes of block, so the caller must pass at least that much.
    if (!block || !sub_block || !value || std::u16string_view(sub_block) != u"\\") return FALSE;
    DWORD signature = 0;
    std::memcpy(&signature, block, sizeof signature);
    if (signature != VS_FFI_SIGNATURE) return FALSE;
    *value = const_cast<void*>(block);
    if (length) *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
}
