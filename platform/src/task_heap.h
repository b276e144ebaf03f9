// The task allocator's own heap for small blocks, kept apart from the C
// runtime's as Windows keeps it. Blocks of one size class share 2 MiB slabs
// that ask for huge pages: a selection of a million strings then faults in a
// few dozen pages, where the C heap faults in one per 4 KiB and gives them
// back when the strings go. Larger blocks, and every block once the heap's
// address range is used up, stay with malloc.
#pragma once

#include <cstddef>

namespace winc::task_heap {

// The largest block the heap serves.
inline constexpr std::size_t largest_block = 512;

// A block of at least `bytes` (1 .. largest_block), 16-byte aligned, or
// nullptr when the heap has no room or is switched off.
void* allocate(std::size_t bytes) noexcept;

// Whether `block` came from allocate().
bool owns(const void* block) noexcept;

// The bytes a block of the heap can hold.
std::size_t usable_size(const void* block) noexcept;

// Gives back a block of the heap.
void release(void* block) noexcept;

} // namespace winc::task_heap
