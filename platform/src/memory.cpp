#include "winc/memory.h"
#include "winc/testing.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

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
    // Windows hands out a real block for 0 bytes; so do we.
    void* block = std::malloc(bytes ? bytes : 1);
    if (block) ++allocations_made;
    return block;
}

extern "C" LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T bytes)
{
    if (!block) return CoTaskMemAlloc(bytes);
    if (bytes == 0) {
        std::free(block);
        return nullptr;
    }
    if (!allocation_allowed()) return nullptr;
    void* moved = std::realloc(block, bytes);
    if (moved) ++allocations_made;
    return moved;
}

extern "C" void CoTaskMemFree(LPVOID block) { std::free(block); }

extern "C" PVOID SecureZeroMemory(PVOID block, SIZE_T bytes)
{
    if (block && bytes) explicit_bzero(block, bytes);
    return block;
}
