// A block freed twice, or a pointer the task allocator never handed out,
// ends the process with a message on stderr, as glibc's free does: handing
// the block out again would let two owners write one block.
#include "winc/text.h"
#include "winc/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

struct misuse_case {
    const char* name;
    std::function<void()> misuse;
    const char* message; // a regular expression
};

void free_twice(size_t bytes)
{
    void* block = CoTaskMemAlloc(bytes);
    CoTaskMemFree(block);
    CoTaskMemFree(block);
}

// A block freed, written over (its freed mark gone with the bytes) and freed
// again, in a slab that has emptied: the slab's count catches it.
void free_twice_after_writing_over_it()
{
    constexpr size_t bytes = 448; // a size class of its own
    constexpr size_t per_slab = (size_t(2) << 20) / bytes;
    std::vector<void*> blocks(4 * per_slab);
    for (void*& b : blocks) b = CoTaskMemAlloc(bytes);
    for (void* b : blocks) CoTaskMemFree(b);
    // Neither the first slab, which may be shared, nor the last, the class's current one.
    void* freed = blocks[2 * per_slab];
    std::memset(freed, 0, bytes);
    CoTaskMemFree(freed);
}

const char* const double_free = "free\\(\\): double free detected in task heap";
const char* const invalid_pointer = "free\\(\\): invalid pointer in task heap";

TEST(TaskHeapMisuse, EndsTheProcessWithTheReason)
{
    if (!winc_task_heap_in_use()) GTEST_SKIP() << "every block is malloc's, which reports its own misuse";
    const std::vector<misuse_case> cases = {
        {"CoTaskMemFree twice, heap block", [] { free_twice(24); }, double_free},
        {"CoTaskMemFree twice, largest heap block", [] { free_twice(512); }, double_free},
        {"CoTaskMemFree twice, malloc'd block", [] { free_twice(3000); },
         "free\\(\\): (double free detected|invalid pointer) in task heap"},
        {"SysFreeString twice",
         [] {
             BSTR text = SysAllocString(u"alpha");
             SysFreeString(text);
             SysFreeString(text);
         },
         double_free},
        {"interior pointer of a heap block",
         [] { CoTaskMemFree(static_cast<char*>(CoTaskMemAlloc(64)) + 16); }, invalid_pointer},
        {"interior pointer of a malloc'd block",
         [] { CoTaskMemFree(static_cast<char*>(CoTaskMemAlloc(2048)) + 64); }, invalid_pointer},
        {"interior pointer of a large block",
         [] { CoTaskMemFree(static_cast<char*>(CoTaskMemAlloc(size_t(5) << 20)) + 4096); }, invalid_pointer},
        {"stack pointer",
         [] {
             alignas(16) volatile char on_stack[64] = {};
             CoTaskMemFree(const_cast<char*>(on_stack) + 32);
         },
         invalid_pointer},
        {"malloc'd pointer", [] { CoTaskMemFree(std::malloc(64)); }, invalid_pointer},
        {"malloc'd pointer, as a BSTR", [] { SysFreeString(static_cast<BSTR>(std::malloc(64)) + 2); },
         invalid_pointer},
        {"freed, written over, freed again", free_twice_after_writing_over_it,
         "free\\(\\): live count below zero in task heap"},
        {"realloc of a freed block",
         [] {
             void* block = CoTaskMemAlloc(40);
             CoTaskMemFree(block);
             (void)CoTaskMemRealloc(block, 30);
         },
         "realloc\\(\\): invalid pointer in task heap"},
        {"realloc of a malloc'd pointer", [] { (void)CoTaskMemRealloc(std::malloc(64), 5000); },
         "realloc\\(\\): invalid pointer in task heap"},
    };
    for (const misuse_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.misuse(), c.message);
    }
}

} // namespace
