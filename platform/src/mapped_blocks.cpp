#include "mapped_blocks.h"

#include "block_header.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace winc::mapped_blocks {
namespace {

using detail::block_header;

constexpr std::uintptr_t huge_page = std::uintptr_t(2) << 20;

std::uintptr_t rounded_up(std::uintptr_t n, std::uintptr_t to) { return (n + to - 1) & ~(to - 1); }

std::uintptr_t header_page() { return static_cast<std::uintptr_t>(getpagesize()); }

void* as_pointer(std::uintptr_t address) { return reinterpret_cast<void*>(address); }

// The bytes mapped for a block of `bytes`, 0 when that is beyond any address
// space.
std::uintptr_t data_bytes(std::size_t bytes)
{
    if (bytes > SIZE_MAX - 3 * huge_page) return 0;
    return rounded_up(bytes, huge_page);
}

// A block is known by its boundary: the address of its data, where its
// mapping's header page ends.
struct mapping {
    std::uintptr_t boundary = 0;
    std::uintptr_t data = 0;

    void* start() const { return as_pointer(boundary - header_page()); }
    std::uintptr_t length() const { return header_page() + data; }
};

mapping mapping_of(void* block)
{
    return {reinterpret_cast<std::uintptr_t>(block), detail::header_of(block).bytes};
}

// The bytes last asked for, just before the header: a realloc below them is
// a shrink, one above them but within the mapping costs nothing.
std::size_t& asked_of(std::uintptr_t boundary)
{
    return reinterpret_cast<std::size_t*>(boundary - sizeof(block_header))[-1];
}

void* handed_out(mapping m, std::size_t asked)
{
    madvise(m.start(), m.length(), MADV_HUGEPAGE);
    asked_of(m.boundary) = asked;
    return detail::stamped(reinterpret_cast<block_header*>(m.boundary) - 1, detail::block_kind::mapped, m.data);
}

// A range for `data` bytes on a 2 MiB boundary, as `protection` asks; an
// empty mapping when the system has no room.
mapping new_range(std::uintptr_t data, int protection)
{
    const std::uintptr_t page = header_page();
    // Room for the boundary wherever the system puts the range; the rest goes
    // back at once.
    const std::uintptr_t span = page + data + huge_page;
    const int reserve_only = protection == PROT_NONE ? MAP_NORESERVE : 0;
    void* mapped = mmap(nullptr, span, protection, MAP_PRIVATE | MAP_ANONYMOUS | reserve_only, -1, 0);
    if (mapped == MAP_FAILED) return {};
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t boundary = rounded_up(start + page, huge_page);
    if (boundary - page > start) munmap(mapped, boundary - page - start);
    if (start + span > boundary + data) munmap(as_pointer(boundary + data), start + span - (boundary + data));
    return {boundary, data};
}

// Freed mappings, pages in place, for the next blocks.
class kept_mappings {
public:
    // The smallest kept mapping that holds `data` bytes, taken from the
    // list; an empty one when none does.
    mapping take(std::uintptr_t data) noexcept
    {
        std::lock_guard guard(lock_);
        mapping* best = nullptr;
        for (mapping& m : kept_) {
            if (m.data >= data && (!best || m.data < best->data)) best = &m;
        }
        if (!best) return {};
        const mapping taken = *best;
        *best = {};
        bytes_ -= taken.data;
        return taken;
    }

    // Whether `m` is kept; it is not when that would go beyond the budget.
    bool keep(mapping m) noexcept
    {
        std::lock_guard guard(lock_);
        if (bytes_ + m.data > budget) return false;
        for (mapping& slot : kept_) {
            if (slot.data == 0) {
                slot = m;
                bytes_ += m.data;
                return true;
            }
        }
        return false;
    }

    void lock() noexcept { lock_.lock(); }
    void unlock() noexcept { lock_.unlock(); }

private:
    static constexpr std::uintptr_t budget = sizeof(void*) == 8 ? std::uintptr_t(16) << 20 : std::uintptr_t(4) << 20;
    std::mutex lock_;
    std::array<mapping, 8> kept_{};
    std::uintptr_t bytes_ = 0;
};

constinit kept_mappings kept;

// glibc's largest block size for its dynamic mmap threshold.
constexpr std::size_t glibc_threshold_max = sizeof(long) == 8 ? std::size_t(32) << 20 : std::size_t(512) << 10;

// glibc raises its mmap threshold (and twice that, its trim threshold) to the
// size of each mapped block it sees freed that is larger than the threshold.
// Large blocks used to be glibc's and moved them so; mapped here, they would
// no longer, and the process's other blocks (GDAL's, SQLite's) would go to
// fresh pages at every selection. A block of glibc's of the same size, freed
// as ours is, keeps glibc's thresholds where our blocks would have put them.
class glibc_thresholds {
public:
    void follow_freed(std::size_t bytes) noexcept
    {
        if (bytes > glibc_threshold_max) return;
        std::size_t seen = largest_seen_.load(std::memory_order_relaxed);
        while (bytes > seen) {
            if (largest_seen_.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
                // Kept by volatile: the compiler drops a block freed unused.
                void* volatile block = std::malloc(bytes - 2 * sizeof(std::size_t));
                std::free(block);
                return;
            }
        }
    }

private:
    std::atomic<std::size_t> largest_seen_{0};
};

constinit glibc_thresholds thresholds;

} // namespace

void* allocate(std::size_t bytes) noexcept
{
    const std::uintptr_t data = data_bytes(bytes);
    if (data == 0) return nullptr;
    mapping m = kept.take(data);
    if (m.data == 0) m = new_range(data, PROT_READ | PROT_WRITE);
    if (m.data == 0) return nullptr;
    return handed_out(m, bytes);
}

void start() noexcept
{
    // A fork copies the list as it stands: no thread may hold its lock then.
    pthread_atfork([] { kept.lock(); }, [] { kept.unlock(); }, [] { kept.unlock(); });
}

std::size_t usable_size(void* block) noexcept { return detail::header_of(block).bytes; }

void* resize(void* block, std::size_t bytes) noexcept
{
    mapping m = mapping_of(block);
    const std::uintptr_t data = data_bytes(bytes);
    if (data == 0) return nullptr;
    if (data <= m.data) {
        // A shrink gives back the pages past the new end.
        if (bytes < asked_of(m.boundary) && data < m.data) {
            munmap(as_pointer(m.boundary + data), m.data - data);
            m.data = data;
        }
        return handed_out(m, bytes);
    }
    if (mremap(m.start(), m.length(), header_page() + data, 0) != MAP_FAILED) return handed_out({m.boundary, data}, bytes);
    // The pages move, nothing is copied: to a range of their own on a new
    // boundary, so that they keep their huge pages; where the address space
    // has no room for that range beside the block (a limit), wherever the
    // system puts them.
    if (const mapping moved = new_range(data, PROT_NONE); moved.data != 0) {
        if (mremap(m.start(), m.length(), moved.length(), MREMAP_MAYMOVE | MREMAP_FIXED, moved.start()) != MAP_FAILED) {
            return handed_out(moved, bytes);
        }
        munmap(moved.start(), moved.length());
    }
    void* moved = mremap(m.start(), m.length(), header_page() + data, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
    return handed_out({reinterpret_cast<std::uintptr_t>(moved) + header_page(), data}, bytes);
}

void release(void* block) noexcept
{
    const mapping m = mapping_of(block);
    // Found again by a second free while the mapping is kept.
    detail::header_of(block).mark = detail::mark_for(block, detail::block_kind::freed);
    if (!kept.keep(m)) munmap(m.start(), m.length());
    thresholds.follow_freed(m.length());
}

} // namespace winc::mapped_blocks
