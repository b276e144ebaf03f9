// The task allocator's own heap for small blocks, kept apart from the C
// runtime's as Windows keeps it. Blocks of one size class share 2 MiB slabs
// that ask for huge pages: a selection of a million strings then faults in a
// few dozen pages, where the C heap faults in one per 4 KiB and gives them
// back when the strings go. Larger blocks (memory.cpp), and every block once
// the heap can have no more slabs, go elsewhere.
//
// The heap is made when the library loads, before any thread can allocate:
// a fork while a first allocation made it would leave the child waiting for
// ever on a half-made heap.
#pragma once

#include <cstddef>

namespace winc::task_heap {

// The largest block the heap serves.
inline constexpr std::size_t largest_block = 512;

// Makes the heap and its fork handlers; false when the task allocator steps
// aside. Called once when the library loads.
bool start() noexcept;

// Whether the task allocator leaves every block to malloc: switched off
// (WINC_TASK_HEAP=off, or built so) or run under valgrind, whose own malloc
// then sees each misuse. Settled by start().
bool steps_aside() noexcept;

// A block of at least `bytes` (1 .. largest_block), 16-byte aligned, or
// nullptr when the heap has no room or steps aside.
void* allocate(std::size_t bytes) noexcept;

// Whether `block` lies in the heap's address range.
bool owns(const void* block) noexcept;

// The bytes a block of the heap can hold; ends the process (as realloc())
// when `block` is not a block the heap handed out.
std::size_t usable_size(const void* block) noexcept;

// Gives back a block of the heap; ends the process (as free()) when it is
// not a block the heap handed out: freed already, interior or never carved.
void release(void* block) noexcept;

} // namespace winc::task_heap
