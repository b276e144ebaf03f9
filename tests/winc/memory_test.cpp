#include "winc/memory.h"
#include "winc/testing.h"

#include "value_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using winc_test::failing_allocations;

TEST(CoTaskMem, ReallocGrowsKeepingContentsAndNullMeansAllocate)
{
    auto* p = static_cast<char*>(CoTaskMemRealloc(nullptr, 8));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcdefg", 8);
    p = static_cast<char*>(CoTaskMemRealloc(p, 8192));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abcdefg");
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr); // frees; the sanitizer build sees a leak otherwise
    CoTaskMemFree(nullptr);
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    CoTaskMemFree(empty);
}

TEST(CoTaskMem, InjectionLetsNAllocationsThroughThenFailsEveryOne)
{
    for (int n : {0, 1, 3}) {
        failing_allocations fail(n);
        void* blocks[3] = {};
        for (int i = 0; i < n; ++i) ASSERT_NE(blocks[i] = CoTaskMemAlloc(16), nullptr) << n;
        EXPECT_EQ(winc_allocation_count(), n);
        EXPECT_EQ(CoTaskMemAlloc(16), nullptr) << n;
        EXPECT_EQ(CoTaskMemAlloc(1), nullptr) << "stays failed, " << n;
        EXPECT_EQ(CoTaskMemRealloc(nullptr, 4), nullptr) << n;
        for (void* b : blocks) CoTaskMemFree(b);
    }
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
        EXPECT_EQ(CoTaskMemRealloc(p, 1 << 20), nullptr);
    }
    EXPECT_STREQ(p, "payload");
    CoTaskMemFree(p);
}

} // namespace
