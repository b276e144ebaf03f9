/*
 * Tests the task allocator's public calls: realloc with null and zero, allocation failures
 * injected through failing_allocations and winc_fail_allocations_after, and a failed realloc that
 * must leave the old block intact. The task_blocks helpers fill each block with bytes derived from
 * an id, so a later overlap, a lost move or a stray write shows up as a mismatch. The TaskBlocks
 * tests use these helpers across many block sizes, slabs emptied and refilled, reallocs that cross
 * between kinds of block, frees on another thread, and a fork taken while a second thread is using
 * the heap.
 */
#include "winc/memory.h"
#include "winc/testing.h"

#include "value_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using winc_test::failing_allocations;

TEST(CoTaskMem, ReallocGrowsKeepingContentsAndNullMeansAllocate)
{
    // A null block makes realloc act as an allocation; the 8 bytes hold "abcdefg" and its
    // terminator, so the string check after growing covers every byte that had to move.
    auto* p = static_cast<char*>(CoTaskMemRealloc(nullptr, 8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcdefg", 8);
    p = static_cast<char*>(CoTaskMemRealloc(p, 8192));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcdefg");
    // A size of zero frees the block and returns null, so p is not freed again below.
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr); // frees; the sanitizer build sees a leak otherwise
    CoTaskMemFree(nullptr);
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    CoTaskMemFree(empty);
}

TEST(CoTaskMem, InjectionLetsNAllocationsThroughThenFailsEveryOne)
{
    // With n equal to 0, 1 and 3, exactly n allocations succeed under the guard and every later
    // one fails, whatever its size and whether it comes through CoTaskMemAlloc or
    // CoTaskMemRealloc.
    for (int n : {0, 1, 3}) {
        failing_allocations fail(n);
        void* blocks[3] = {};
        for (int i = 0; i < n; ++i) ASSERT_NE(blocks[i] = CoTaskMemAlloc(16), nullptr) << n;
        // The allocation count seen under the guard equals the number of blocks taken so far.
        EXPECT_EQ(winc_allocation_count(), n);
        EXPECT_EQ(CoTaskMemAlloc(16), nullptr) << n;
        EXPECT_EQ(CoTaskMemAlloc(1), nullptr) << "stays failed, " << n;
        EXPECT_EQ(CoTaskMemRealloc(nullptr, 4), nullptr) << n;
        // blocks is zero-filled, so slots left unused when n is below 3 pass null to
        // CoTaskMemFree, which the first test shows is accepted.
        for (void* b : blocks) CoTaskMemFree(b);
    }
    // -1 switches injection off, and the test expects the count to start again from zero after
    // that.
    winc_fail_allocations_after(-1);
    void* p = CoTaskMemAlloc(16);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(winc_allocation_count(), 1);
    CoTaskMemFree(p);
}

TEST(CoTaskMem, FailedReallocKeepsTheOldBlock)
{
    auto* p = static_cast<char*>(CoTaskMemAlloc(8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "payload", 8);
    {
        failing_allocations fail(0);
        // Under a guard of 0, growing to 1 MiB cannot get a new block; the old block must keep its
        // bytes and stay owned by the caller, which frees it below.
        EXPECT_EQ(CoTaskMemRealloc(p, 1 << 20), nullptr);
    }
    EXPECT_STREQ(p, "payload");
    CoTaskMemFree(p);
}

// ---- the task heap behind small blocks, and the large blocks

namespace task_blocks {

// Fills a block with bytes that name it, and checks them.
void stamp(void* block, size_t bytes, uint32_t id)
{
    auto* p = static_cast<unsigned char*>(block);
    // Each byte is id * 131 + i cut to 8 bits, so neighbouring blocks differ. For id 2 and i 3
    // that is 265, stored as 9.
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(id * 131 + i);
}

bool stamped(const void* block, size_t bytes, uint32_t id)
{
    const auto* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i) {
        if (p[i] != static_cast<unsigned char>(id * 131 + i)) return false;
    }
    return true;
}

// A block, its requested size and the id its bytes were stamped with, so it can be checked or
// taken again at the same size.
struct held_block {
    void* block;
    size_t bytes;
    uint32_t id;
};

// Stamps only when the allocation succeeded; callers assert on the block before they read it.
held_block take(size_t bytes, uint32_t id)
{
    void* block = CoTaskMemAlloc(bytes);
    if (block) stamp(block, bytes, id);
    return {block, bytes, id};
}

} // namespace task_blocks

TEST(TaskBlocks, SmallAndLargeBlocksAreAlignedSeparateAndKeepTheirBytes)
{
    using namespace task_blocks;
    std::vector<held_block> held;
    uint32_t id = 0;
    // Sizes just below, at and just above 16, 128, 256 and 512, plus 0 and 4096, each taken 2000
    // times, giving 28000 small blocks.
    for (size_t bytes : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(100), size_t(128),
                         size_t(129), size_t(256), size_t(257), size_t(511), size_t(512), size_t(513),
                         size_t(4096)}) {
        for (int i = 0; i < 2000; ++i) {
            held.push_back(take(bytes, ++id));
            ASSERT_NE(held.back().block, nullptr) << bytes;
            // Every block, a zero-byte one included, must be aligned for any fundamental type.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(held.back().block) % alignof(std::max_align_t), 0u) << bytes;
        }
    }
    // One 5 MiB block sits among the small ones. It lands at index 28000, which is even, so it is
    // freed and taken again with the rest.
    held.push_back(take(size_t(5) << 20, ++id));
    ASSERT_NE(held.back().block, nullptr);
    // Every second block goes, the others must be untouched by the new ones.
    for (size_t i = 0; i < held.size(); i += 2) CoTaskMemFree(held[i].block);
    // The freed slots are refilled at the same sizes but with new ids, so a new block that
    // overlapped a survivor would overwrite the survivor's stamp.
    for (size_t i = 0; i < held.size(); i += 2) {
        held[i] = take(held[i].bytes, ++id);
        ASSERT_NE(held[i].block, nullptr);
    }
    for (const held_block& h : held) EXPECT_TRUE(stamped(h.block, h.bytes, h.id)) << h.bytes;
    for (const held_block& h : held) CoTaskMemFree(h.block);
}

TEST(TaskBlocks, SlabsEmptiedInAnyOrderAreReused)
{
    using namespace task_blocks;
    // 32-byte blocks over several 2 MiB slabs; a few survivors keep each slab.
    constexpr uint32_t count = 150'000;
    std::vector<held_block> held;
    held.reserve(count);
    for (uint32_t i = 0; i < count; ++i) held.push_back(take(24, i));
    for (int round = 0; round < 3; ++round) {
        for (uint32_t i = 0; i < count; ++i) {
            if (i % 1000 != 0) CoTaskMemFree(held[i].block);
        }
        for (uint32_t i = 0; i < count; ++i) {
            // Each round stamps with an id shifted by 7 times the round number, so a block handed
            // out with stale bytes from an earlier round fails the check.
            if (i % 1000 != 0) held[i] = take(24, i + 7 * (round + 1));
        }
        for (const held_block& h : held) ASSERT_TRUE(stamped(h.block, h.bytes, h.id)) << round;
    }
    for (const held_block& h : held) CoTaskMemFree(h.block);
    // All slabs empty again: a new round starts from them.
    for (uint32_t i = 0; i < count; ++i) held[i] = take(40, i);
    for (const held_block& h : held) ASSERT_TRUE(stamped(h.block, h.bytes, h.id));
    for (const held_block& h : held) CoTaskMemFree(h.block);
}

TEST(TaskBlocks, ReallocKeepsTheBytesAcrossEveryKindOfBlock)
{
    using namespace task_blocks;
    // Heap block -> larger heap block -> malloc -> large -> larger large -> back down.
    const size_t steps[] = {8, 100, 512, 2000, size_t(4) << 20, (size_t(4) << 20) + 1, size_t(9) << 20, 3000, 64, 16};
    size_t kept = steps[0];
    void* block = CoTaskMemAlloc(kept);
    ASSERT_NE(block, nullptr);
    stamp(block, kept, 5);
    // Each step checks that the min(old, new) bytes carried over still match, then stamps the
    // whole new size. For example, going from 9 MiB to 3000 checks the first 3000 bytes.
    for (size_t bytes : steps) {
        block = CoTaskMemRealloc(block, bytes);
        ASSERT_NE(block, nullptr) << bytes;
        kept = std::min(kept, bytes);
        ASSERT_TRUE(stamped(block, kept, 5)) << bytes;
        stamp(block, bytes, 5);
        kept = bytes;
    }
    CoTaskMemFree(block);
}

TEST(TaskBlocks, BlocksMayBeFreedOnAnotherThreadWhileOthersAllocate)
{
    using namespace task_blocks;
    constexpr int threads = 4;
    constexpr uint32_t per_thread = 20'000;
    std::vector<std::vector<held_block>> made(threads);
    auto make = [&](int t) {
        // Sizes run from 8 to 480 in steps of 8 (i % 60). ids are t * 20000 + i, so all 80000 are
        // distinct.
        for (uint32_t i = 0; i < per_thread; ++i) made[t].push_back(take(8 + (i % 60) * 8, t * per_thread + i));
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) workers.emplace_back(make, t);
    for (std::thread& w : workers) w.join();
    workers.clear();

    // Each thread frees its neighbour's blocks and allocates new ones meanwhile.
    std::vector<std::vector<held_block>> remade(threads);
    // Atomic, because every thread may count damage.
    std::atomic<int> damaged{0};
    auto swap_out = [&](int t) {
        // Thread t frees the blocks that thread t + 1 made. Each list is read by one thread only,
        // and the joins before this step make it visible, so the vectors need no lock.
        std::vector<held_block>& theirs = made[(t + 1) % threads];
        for (uint32_t i = 0; i < per_thread; ++i) {
            if (!stamped(theirs[i].block, theirs[i].bytes, theirs[i].id)) ++damaged;
            CoTaskMemFree(theirs[i].block);
            // New sizes run from 8 to 498 in steps of 10. ids start at 1000000, above every id
            // from the first phase.
            remade[t].push_back(take(8 + (i % 50) * 10, 1'000'000 + t * per_thread + i));
        }
    };
    for (int t = 0; t < threads; ++t) workers.emplace_back(swap_out, t);
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(damaged.load(), 0);
    for (const auto& blocks : remade) {
        for (const held_block& h : blocks) {
            EXPECT_TRUE(stamped(h.block, h.bytes, h.id));
            CoTaskMemFree(h.block);
        }
    }
}

TEST(TaskBlocks, AForkedChildAllocatesAndFrees)
{
    using namespace task_blocks;
    // Allocated before the fork, so the child inherits it and must be able to read and free it.
    held_block before = take(48, 1);
    std::atomic<bool> stop{false};
    // Another thread is busy with the heap while the fork happens.
    std::thread busy([&] {
        while (!stop) CoTaskMemFree(CoTaskMemAlloc(64));
    });
    // The busy thread may be partway through an allocation when fork runs. The child has only the
    // calling thread, and must still be able to allocate.
    const pid_t child = fork();
    if (child == 0) {
        held_block mine = take(48, 2);
        const bool fine = mine.block && stamped(before.block, 48, 1);
        CoTaskMemFree(mine.block);
        CoTaskMemFree(before.block);
        // _exit skips atexit handlers and static destructors, so the child leaves gtest's state
        // and the heap's teardown alone; its status carries the result.
        _exit(fine ? 0 : 1);
    }
    stop = true;
    // The join comes before the ASSERT so a failed assertion cannot return with a joinable
    // std::thread, whose destruction would terminate.
    busy.join();
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The child's free touched only its own copy of the address space, so the parent still owns
    // before.block and frees it here.
    CoTaskMemFree(before.block);
}

} // namespace
