/*
 * Supplies the Windows current-directory, memory-status and standard-handle calls on top of POSIX.
 * Directory calls go through getcwd and chdir and map errno into last-error codes. The wide
 * variants convert between UTF-8 and UTF-16 at the boundary, and copy_out applies the fixed-buffer
 * size rule. GlobalMemoryStatusEx reads the system's figures, and a total set through
 * winc_set_total_physical_memory, or else WINC_TOTAL_PHYS_BYTES, can replace the physical total.
 * Standard handles are three fixed values with no state behind them.
 */
#include "winc/system.h"

#include "physical_memory.h"
#include "system_internal.h"
#include "winc/testing.h"
#include "winc/text.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {

using namespace winc::detail;

// Zero means no override; storing 0 falls back to the environment variable.
std::atomic<uint64_t> total_phys_override{0};

// Distinct from kernel handles (0x1000 and up) so CloseHandle refuses them.
const HANDLE std_handles[3] = {reinterpret_cast<HANDLE>(0x10), reinterpret_cast<HANDLE>(0x14),
                               reinterpret_cast<HANDLE>(0x18)};

std::optional<std::string> current_directory()
{
    // getcwd allocates a buffer of the needed size, which is freed after the copy.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) {
        SetLastError(error_from_errno(errno));
        return std::nullopt;
    }
    std::string s(cwd);
    std::free(cwd);
    return s;
}

BOOL change_directory(const char* path)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (chdir(path) != 0) {
        SetLastError(error_from_errno(errno));
        return FALSE;
    }
    return TRUE;
}

// Decimal digits only; anything else (or 0, or an overflow) leaves the real figure.
uint64_t env_total_phys()
{
    auto text = environment_value("WINC_TOTAL_PHYS_BYTES");
    if (!text || text->empty()) return 0;
    uint64_t v = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return 0;
        uint64_t digit = uint64_t(c - '0');
        // Rejects the digit when v*10+digit would exceed UINT64_MAX.
        if (v > (UINT64_MAX - digit) / 10) return 0;
        v = v * 10 + digit;
    }
    return v;
}

} // namespace

extern "C" {

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    auto cwd = current_directory();
    // On failure current_directory has already set the last error.
    return cwd ? copy_out(*cwd, buffer, size) : 0;
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    auto cwd = current_directory();
    if (!cwd) return 0;
    bool ok = false;
    // Converted before copying, so the returned length counts UTF-16 units.
    std::u16string wide = winc::utf8_to_utf16(*cwd, &ok);
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return copy_out(wide, buffer, size);
}

BOOL SetCurrentDirectoryA(LPCSTR path)
{
    return change_directory(path);
}

BOOL SetCurrentDirectoryW(LPCWSTR path)
{
    bool ok = false;
    // A null path comes back as nullopt and reaches change_directory as null, which reports
    // ERROR_INVALID_PARAMETER.
    auto p = narrow(path, ok);
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return FALSE;
    }
    return change_directory(p ? p->c_str() : nullptr);
}

void winc_set_total_physical_memory(uint64_t bytes)
{
    total_phys_override.store(bytes);
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status)
{
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto memory = read_physical_memory();
    if (!memory) {
        SetLastError(error_from_errno(errno));
        return FALSE;
    }
    uint64_t total = memory->total;
    uint64_t avail = memory->available;
    uint64_t forced = total_phys_override.load();
    // The environment is read on every call, but only when no override is stored.
    if (!forced) forced = env_total_phys();
    if (forced) {
        total = forced;
        // Keeps available memory from exceeding the forced total.
        avail = std::min(avail, total);
    }
    // The user part of the address space: 128 TiB on x86-64, 3 GiB on i386.
    const uint64_t address_space = sizeof(void*) == 8 ? (uint64_t(1) << 47) : (uint64_t(3) << 30);

    // e.g. total 8 GiB and 2 GiB available gives (6*100)/8 = 75.
    status->dwMemoryLoad = total ? DWORD((total - avail) * 100 / total) : 0;
    status->ullTotalPhys = total;
    status->ullAvailPhys = avail;
    // Page-file figures add swap to physical memory.
    status->ullTotalPageFile = total + memory->swap_total;
    status->ullAvailPageFile = avail + memory->swap_free;
    status->ullTotalVirtual = address_space;
    // The whole user address space is reported as available.
    status->ullAvailVirtual = address_space;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

HANDLE GetStdHandle(DWORD which)
{
    switch (which) {
    case STD_INPUT_HANDLE: return std_handles[0];
    case STD_OUTPUT_HANDLE: return std_handles[1];
    case STD_ERROR_HANDLE: return std_handles[2];
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
}

BOOL FlushConsoleInputBuffer(HANDLE console_input)
{
    // Only the input handle is accepted; flushing does nothing else.
    if (console_input != std_handles[0]) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // extern "C"
