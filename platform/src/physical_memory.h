// The machine's memory figures, in bytes, for GlobalMemoryStatusEx.
#pragma once

#include <cstdint>
#include <optional>

namespace winc::detail {

struct physical_memory {
    uint64_t total = 0;
    uint64_t available = 0;
    uint64_t swap_total = 0;
    uint64_t swap_free = 0;
};

// From /proc/meminfo, whose kilobyte figures are the same in every process;
// sysinfo only where that file cannot be read. A 32-bit process under QEMU's
// user-mode emulator gets sysinfo's figures cut to 32 bits, so a machine of
// more than 4 GiB would report its memory modulo 4 GiB there.
std::optional<physical_memory> read_physical_memory();

} // namespace winc::detail
