/*
 * Reads the machine's total and available memory and swap, in bytes, from /proc/meminfo, falling
 * back to the sysinfo call when that file yields nothing usable. read_physical_memory tries the
 * two readers in that order. It then clamps available to total and free swap to total swap. Each
 * reader starts from a zeroed physical_memory, so any figure its source lacks stays zero.
 */
#include "physical_memory.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>

namespace winc::detail {

namespace {

std::optional<physical_memory> from_meminfo()
{
    std::FILE* file = std::fopen("/proc/meminfo", "re");
    if (!file) return std::nullopt;
    physical_memory m;
    bool have_total = false, have_available = false;
    uint64_t free_kb = 0, buffers_kb = 0;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        char key[64];
        unsigned long long kb = 0;
        // The key stops at the first colon. "MemTotal:  16384 kB" gives key MemTotal and kb 16384,
        // and the unit is ignored. Lines without that shape are skipped.
        if (std::sscanf(line, "%63[^:]: %llu", key, &kb) != 2) continue;
        const uint64_t bytes = uint64_t(kb) * 1024;
        if (!std::strcmp(key, "MemTotal")) {
            m.total = bytes;
            have_total = true;
        } else if (!std::strcmp(key, "MemAvailable")) {
            m.available = bytes;
            have_available = true;
        } else if (!std::strcmp(key, "MemFree")) {
            free_kb = kb;
        } else if (!std::strcmp(key, "Buffers")) {
            buffers_kb = kb;
        } else if (!std::strcmp(key, "SwapTotal")) {
            m.swap_total = bytes;
        } else if (!std::strcmp(key, "SwapFree")) {
            m.swap_free = bytes;
        }
    }
    std::fclose(file);
    // A missing or zero MemTotal makes the file count as unreadable, so sysinfo gets its turn.
    if (!have_total || !m.total) return std::nullopt;
    // Kernels before 3.14 have no MemAvailable.
    if (!have_available) m.available = (uint64_t(free_kb) + buffers_kb) * 1024;
    return m;
}

std::optional<physical_memory> from_sysinfo()
{
    struct sysinfo si {};
    if (sysinfo(&si) != 0) return std::nullopt;
    // A mem_unit of zero counts as one byte per unit. totalram 4,000,000 with mem_unit 4096 gives
    // 16,384,000,000 bytes.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    physical_memory m;
    m.total = uint64_t(si.totalram) * unit;
    m.available = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
    m.swap_total = uint64_t(si.totalswap) * unit;
    m.swap_free = uint64_t(si.freeswap) * unit;
    return m;
}

} // namespace

std::optional<physical_memory> read_physical_memory()
{
    auto m = from_meminfo();
    if (!m) m = from_sysinfo();
    if (!m) return std::nullopt;
    // Figures read apart may disagree by a little; the available part of a
    // whole is never more than the whole.
    if (m->available > m->total) m->available = m->total;
    if (m->swap_free > m->swap_total) m->swap_free = m->swap_total;
    return m;
}

} // namespace winc::detail
