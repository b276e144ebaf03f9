// The test program's own operator new and delete, in front of the C++
// library's for every module of the process; they count while asked to.
#include "heap_allocations.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int* counted = nullptr;

} // namespace

void* operator new(std::size_t bytes)
{
    if (counted) ++*counted;
    if (void* block = std::malloc(bytes ? bytes : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

int heap_allocations_of(const std::function<void()>& work)
{
    int count = 0;
    counted = &count;
    work();
    counted = nullptr;
    return count;
}
