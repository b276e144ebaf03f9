// The 16 bytes before each task-allocator block that is not the task heap's:
// a block from malloc, or a large block mapped on its own. Its mark is keyed
// to the block's address and kind, so that a pointer the allocator never
// handed out (interior, foreign, on the stack) finds no mark, and a block
// freed already finds none or the freed one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace winc::detail {

enum class block_kind : std::uintptr_t {
    from_malloc = std::uintptr_t(0xbb67ae8584caa73bULL),
    mapped = std::uintptr_t(0x3c6ef372fe94f82bULL),
    freed = std::uintptr_t(0xa54ff53a5f1d36f1ULL),
};

// 16 bytes in 32 bits too, so that the block keeps malloc's alignment.
struct alignas(16) block_header {
    std::size_t bytes; // of a mapped block: its mapped bytes
    std::uintptr_t mark;
};

inline std::uintptr_t mark_for(const void* block, block_kind kind)
{
    return reinterpret_cast<std::uintptr_t>(block) ^ static_cast<std::uintptr_t>(kind);
}

inline block_header& header_of(void* block) { return static_cast<block_header*>(block)[-1]; }

// The block after `header`, marked as of `kind`.
inline void* stamped(block_header* header, block_kind kind, std::size_t bytes)
{
    void* block = header + 1;
    header->bytes = bytes;
    header->mark = mark_for(block, kind);
    return block;
}

} // namespace winc::detail
