#include "winc/memory.h"
#include "winc/testing.h"

#include "task_heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/mman.h>

namespace {

// Successful allocations still allowed before every allocation fails; -1 = no limit.
std::atomic<int> allocations_left{-1};
std::atomic<int> allocations_made{0};

bool allocation_allowed()
{
    int left = allocations_left.load();
    while (left >= 0) {
        if (left == 0) return false;
        if (allocations_left.compare_exchange_weak(left, left - 1)) break;
    }
    return true;
}

// Blocks of 4 MiB and more start on a 2 MiB boundary and ask for huge
// pages. A column of a million values is such a block, filled once front to
// back: at one page fault per 4 KiB the faults cost more than the writes.
constexpr size_t huge_page = size_t(2) << 20;
#ifdef WINC_TASK_HEAP_OFF
constexpr size_t large_block = SIZE_MAX;
#else
constexpr size_t large_block = 2 * huge_page;
#endif

void* new_large_block(size_t bytes)
{
    if (bytes > SIZE_MAX - huge_page) return nullptr;
    const size_t rounded = (bytes + huge_page - 1) & ~(huge_page - 1);
    void* block = std::aligned_alloc(huge_page, rounded);
    if (block) madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

// Small blocks from the task heap, large ones on huge pages, the rest (and
// small ones once the heap is full) from malloc.
void* new_block(size_t bytes)
{
    if (bytes <= winc::task_heap::largest_block) {
        if (void* block = winc::task_heap::allocate(bytes)) return block;
    }
    if (bytes >= large_block) return new_large_block(bytes);
    // Windows hands out a real block for 0 bytes; so do we.
    return std::malloc(bytes ? bytes : 1);
}

void free_block(void* block)
{
    if (winc::task_heap::owns(block)) winc::task_heap::release(block);
    else std::free(block);
}

size_t usable_size(void* block)
{
    return winc::task_heap::owns(block) ? winc::task_heap::usable_size(block) : malloc_usable_size(block);
}

// A block that must move to another kind, or to a new large block: glibc's
// realloc would keep neither the boundary nor the huge pages.
void* moved_block(void* block, size_t bytes)
{
    const size_t held = usable_size(block);
    if (bytes <= held) return block;
    void* moved = new_block(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, held);
    free_block(block);
    return moved;
}

} // namespace

extern "C" void winc_fail_allocations_after(int n)
{
    allocations_left = n < 0 ? -1 : n;
    allocations_made = 0;
}

extern "C" int winc_allocation_count() { return allocations_made.load(); }

extern "C" LPVOID CoTaskMemAlloc(SIZE_T bytes)
{
    if (!allocation_allowed()) return nullptr;
    void* block = new_block(bytes);
    if (block) ++allocations_made;
    return block;
}

extern "C" LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes)
{
    if (!block) return CoTaskMemAlloc(bytes);
    if (bytes == 0) {
        free_block(block);
        return nullptr;
    }
    if (!allocation_allowed()) return nullptr;
    void* moved = winc::task_heap::owns(block) || bytes >= large_block ? moved_block(block, bytes)
                                                                        : std::realloc(block, bytes);
    if (moved) ++allocations_made;
    return moved;
}

extern "C" void CoTaskMemFree(LPVOID block) { free_block(block); }

extern "C" PVOID SecureZeroMemory(PVOID block, SIZE_T bytes)
{
    if (block && bytes) explicit_bzero(block, bytes);
    return block;
}
