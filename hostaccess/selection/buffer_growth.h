// Row buffers of the column builders: task-allocator arrays that the record
// takes over as they are. They grow geometrically, doubling up to 8192 rows
// and then by a quarter, so that large reads neither copy often nor reserve
// twice what they need.
#pragma once

#include "winc/memory.h"
#include "winc/types.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace tess {

// A record's vectors count their elements in a ULONG.
inline constexpr size_t max_column_rows = std::numeric_limits<ULONG>::max();

// The capacity that follows `capacity`, or 0 when a column cannot grow any
// further. Computed in 64 bits, as size_t may be 32 bits wide.
inline size_t next_capacity(size_t capacity) noexcept
{
    const uint64_t old = capacity;
    const uint64_t next = old == 0 ? 8 : old <= 8192 ? old * 2 : old + old / 4;
    return next > max_column_rows ? 0 : static_cast<size_t>(next);
}

// Reallocates `rows` to hold `capacity` elements. On success the new block is
// stored at once (the old one may be gone); on failure, including a byte size
// that does not fit in size_t, `rows` keeps its old, still valid block.
template <class T>
bool grow_rows(T*& rows, size_t capacity) noexcept
{
    if (capacity > std::numeric_limits<size_t>::max() / sizeof(T)) return false;
    void* moved = CoTaskMemRealloc(rows, capacity * sizeof(T));
    if (!moved) return false;
    rows = static_cast<T*>(moved);
    return true;
}

} // namespace tess
