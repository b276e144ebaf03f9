// Blocks of 4 MiB and more (a column of half a million values), each mapped
// on its own on huge pages from a 2 MiB boundary, its header at the end of a
// page of its own just before the boundary. They grow by moving their pages
// (mremap), never by a copy, and one shrunk gives back what it no longer
// holds. Such a block is filled once front to back, and at one page fault
// per 4 KiB the faults cost more than the writes. Smaller blocks stay
// glibc's, which reuses their pages for the process's other blocks.
//
// Freed blocks are kept, up to 16 MiB (4 MiB in 32 bits), for the next ones,
// so that a selection after the last one finds many of its pages in place.
#pragma once

#include <cstddef>

namespace winc::mapped_blocks {

inline constexpr std::size_t smallest = std::size_t(4) << 20;

// Readies the blocks when the library loads, before any thread can allocate.
void start() noexcept;

// A block of at least `bytes` (smallest or more), marked as mapped, or
// nullptr when the system has no room.
void* allocate(std::size_t bytes) noexcept;

// The bytes a block can hold.
std::size_t usable_size(void* block) noexcept;

// The block grown or shrunk to `bytes` (smallest or more): in place where the
// address space allows, else moved with its pages; nullptr when the system
// has no room, the block then unchanged.
void* resize(void* block, std::size_t bytes) noexcept;

// Keeps a block's pages for the next one, or unmaps them.
void release(void* block) noexcept;

} // namespace winc::mapped_blocks
