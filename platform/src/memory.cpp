#include "winc/memory.h"
#include "winc/testing.h"

#include "block_header.h"
#include "heap_misuse.h"
#include "mapped_blocks.h"
#include "task_heap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// Successful allocations still allowed before every allocation fails; -1 = no limit.
std::atomic<int> allocations_left{-1};
// Counted only once a test has asked (winc_fail_allocations_after): a locked
// increment per block would cost every caller.
std::atomic<bool> counting_allocations{false};
std::atomic<int> allocations_made{0};

void count_allocation()
{
    if (counting_allocations.load(std::memory_order_relaxed)) ++allocations_made;
}

bool allocation_allowed()
{
    int left = allocations_left.load();
    while (left >= 0) {
        if (left == 0) return false;
        if (allocations_left.compare_exchange_weak(left, left - 1)) break;
    }
    return true;
}

using winc::detail::block_header;
using winc::detail::block_kind;
using winc::detail::heap_call;
using winc::detail::header_of;
using winc::detail::mark_for;
namespace mapped_blocks = winc::mapped_blocks;
namespace task_heap = winc::task_heap;

// A block for malloc's heap, behind a header that tells it from any other
// pointer.
void* malloc_block(size_t bytes)
{
    if (bytes > SIZE_MAX - sizeof(block_header)) return nullptr;
    auto* header = static_cast<block_header*>(std::malloc(sizeof(block_header) + bytes));
    return header ? winc::detail::stamped(header, block_kind::from_malloc, 0) : nullptr;
}

// Small blocks from the task heap, those of 4 MiB and more mapped on their
// own, the rest (and small ones once the heap is full) from malloc. When the
// allocator steps aside every block is plainly malloc's, so that glibc,
// valgrind and the sanitizers see each misuse themselves. Windows hands out a
// real block for 0 bytes; so do we.
void* new_block(size_t bytes)
{
    if (task_heap::steps_aside()) return std::malloc(bytes ? bytes : 1);
    if (bytes <= task_heap::largest_block) {
        if (void* block = task_heap::allocate(bytes)) return block;
    }
    if (bytes >= mapped_blocks::smallest) return mapped_blocks::allocate(bytes);
    return malloc_block(bytes);
}

enum class held { in_heap, from_malloc, mapped };

// Where a block came from; ends the process when the allocator never handed
// it out or it was freed already.
held kind_of(void* block, const heap_call& call)
{
    if (task_heap::owns(block)) return held::in_heap;
    if (reinterpret_cast<uintptr_t>(block) % alignof(block_header) != 0)
        winc::detail::heap_misuse(call, winc::detail::invalid_pointer);
    const uintptr_t mark = header_of(block).mark;
    if (mark == mark_for(block, block_kind::from_malloc)) return held::from_malloc;
    if (mark == mark_for(block, block_kind::mapped)) return held::mapped;
    winc::detail::heap_misuse(call, mark == mark_for(block, block_kind::freed) ? call.freed_already
                                                                                 : winc::detail::invalid_pointer);
}

void free_block(void* block)
{
    if (task_heap::steps_aside()) return std::free(block);
    switch (kind_of(block, winc::detail::free_call)) {
    case held::in_heap:
        task_heap::release(block);
        return;
    case held::from_malloc:
        // Found again by a second free unless malloc has written over it.
        header_of(block).mark = mark_for(block, block_kind::freed);
        std::free(&header_of(block));
        return;
    case held::mapped:
        mapped_blocks::release(block);
        return;
    }
}

size_t usable_size(void* block, held kind)
{
    switch (kind) {
    case held::in_heap:
        return task_heap::usable_size(block);
    case held::from_malloc:
        return malloc_usable_size(&header_of(block)) - sizeof(block_header);
    case held::mapped:
        return mapped_blocks::usable_size(block);
    }
    return 0;
}

// A block that must move to another kind or size. A mapped block shrunk
// below the mapped sizes moves too, so that its mapping goes; it stays where
// it is when there is no room for the move.
void* moved_block(void* block, held kind, size_t bytes)
{
    const size_t had = usable_size(block, kind);
    if (bytes <= had && kind != held::mapped) return block;
    void* moved = new_block(bytes);
    if (!moved) return bytes <= had ? block : nullptr;
    std::memcpy(moved, block, std::min(had, bytes));
    free_block(block);
    return moved;
}

void* resized_block(void* block, size_t bytes)
{
    if (task_heap::steps_aside()) return std::realloc(block, bytes);
    const held kind = kind_of(block, winc::detail::realloc_call);
    const bool mapped_size = bytes >= mapped_blocks::smallest;
    if (kind == held::mapped && mapped_size) return mapped_blocks::resize(block, bytes);
    if (kind != held::from_malloc || mapped_size) return moved_block(block, kind, bytes);
    // glibc grows a block in place where it can.
    if (bytes > SIZE_MAX - sizeof(block_header)) return nullptr;
    auto* header = static_cast<block_header*>(std::realloc(&header_of(block), sizeof(block_header) + bytes));
    return header ? winc::detail::stamped(header, block_kind::from_malloc, 0) : nullptr;
}

// Before every other constructor of the library, and so before any code that
// could start a thread or allocate: the allocator and its fork handlers are
// whole by the time anyone can fork.
__attribute__((constructor(101))) void start_task_allocator() noexcept
{
    if (task_heap::start()) mapped_blocks::start();
}

} // namespace

extern "C" void winc_fail_allocations_after(int n)
{
    allocations_left = n < 0 ? -1 : n;
    allocations_made = 0;
    counting_allocations = true;
}

extern "C" int winc_allocation_count() { return allocations_made.load(); }

extern "C" int winc_task_heap_in_use() { return task_heap::steps_aside() ? 0 : 1; }

extern "C" LPVOID CoTaskMemAlloc(SIZE_T bytes)
{
    if (!allocation_allowed()) return nullptr;
    void* block = new_block(bytes);
    if (block) count_allocation();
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
    void* moved = resized_block(block, bytes);
    if (moved) count_allocation();
    return moved;
}

extern "C" void CoTaskMemFree(LPVOID block)
{
    if (block) free_block(block);
}

extern "C" PVOID SecureZeroMemory(PVOID block, SIZE_T bytes)
{
    if (block && bytes) explicit_bzero(block, bytes);
    return block;
}
