// Blocks of 4 MiB and more grow by moving their pages, never by a copy,
// and one shrunk gives back what it no longer holds.
#include "winc/memory.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr size_t mib = size_t(1) << 20;

void stamp(void* block, size_t bytes)
{
    auto* p = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < bytes; i += 4096) p[i] = static_cast<unsigned char>(i / 4096 * 7 + 1);
}

bool stamped(const void* block, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; i += 4096) {
        if (p[i] != static_cast<unsigned char>(i / 4096 * 7 + 1)) return false;
    }
    return true;
}

// Whether the page at `address` is mapped at all.
bool mapped(const void* address)
{
    const auto page = static_cast<uintptr_t>(getpagesize());
    unsigned char resident = 0;
    void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~(page - 1));
    return mincore(start, 1, &resident) == 0 || errno != ENOMEM;
}

size_t address_space_bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

class MappedBlocks : public testing::Test {
protected:
    void SetUp() override
    {
        if (!winc_task_heap_in_use()) GTEST_SKIP() << "every block is malloc's";
    }
};

// Under a limit of the address space that leaves room for the growth but
// not for a second copy, a block grows all the same. The exit status says
// which step failed.
int grown_under_a_limit()
{
    void* block = CoTaskMemAlloc(64 * mib);
    if (!block) return 2;
    stamp(block, 64 * mib);
    const rlimit limit{address_space_bytes() + 48 * mib, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    void* grown = CoTaskMemRealloc(block, 96 * mib);
    if (!grown) return 4;
    if (!stamped(grown, 64 * mib)) return 5;
    stamp(grown, 96 * mib);
    CoTaskMemFree(grown);
    return 0;
}

TEST_F(MappedBlocks, GrowWithoutASecondCopy)
{
    EXPECT_EXIT(_exit(grown_under_a_limit()), testing::ExitedWithCode(0), "");
}

TEST_F(MappedBlocks, ShrunkGiveBackWhatTheyNoLongerHold)
{
    auto* block = static_cast<char*>(CoTaskMemAlloc(64 * mib));
    ASSERT_NE(block, nullptr);
    stamp(block, 64 * mib);
    // Still large: the block stays, its tail goes.
    auto* shrunk = static_cast<char*>(CoTaskMemRealloc(block, 9 * mib));
    ASSERT_EQ(shrunk, block);
    EXPECT_TRUE(stamped(shrunk, 9 * mib));
    EXPECT_TRUE(mapped(block + 10 * mib - 1));
    EXPECT_FALSE(mapped(block + 10 * mib));
    EXPECT_FALSE(mapped(block + 63 * mib));
    // Grown again from there, it keeps its bytes.
    auto* regrown = static_cast<char*>(CoTaskMemRealloc(shrunk, 40 * mib));
    ASSERT_NE(regrown, nullptr);
    EXPECT_TRUE(stamped(regrown, 9 * mib));
    // Below the mapped sizes: the block moves to an ordinary one.
    auto* small = static_cast<char*>(CoTaskMemRealloc(regrown, 100'000));
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, regrown);
    EXPECT_TRUE(stamped(small, 100'000));
    CoTaskMemFree(small);
}

} // namespace
