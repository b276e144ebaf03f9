// How the task allocator stops on a block freed twice or a pointer it never
// handed out: as glibc's free does, since handing such a block out again
// would give two owners one block.
#pragma once

namespace winc::detail {

// An entry point of the allocator and its words for each misuse, glibc's.
struct heap_call {
    const char* name;
    const char* freed_already; // the block was freed before
    const char* none_live;     // its slab has no block handed out
};
inline constexpr heap_call free_call{"free", "double free detected", "live count below zero"};
inline constexpr heap_call realloc_call{"realloc", "invalid pointer", "invalid pointer"};

inline constexpr const char* invalid_pointer = "invalid pointer";

// Writes "<call>(): <problem> in task heap" to stderr and aborts. Touches no
// heap: the heap is what went wrong.
[[noreturn]] void heap_misuse(const heap_call& call, const char* problem) noexcept;

} // namespace winc::detail
