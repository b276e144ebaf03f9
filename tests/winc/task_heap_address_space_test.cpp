// The task heap holds address space only for the slabs it uses, so that a
// limit of the address space set after the library loaded still leaves room;
// and a size class asks for huge pages only once it needs a second slab.
// Each test runs in a fresh process, whose heap no other test has used: a
// death test of the thread-safe style, the program started anew; under an
// emulator, which cannot start it, a plain fork of the process the test runs
// in alone.
#include "winc/memory.h"
#include "winc/testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr size_t mib = size_t(1) << 20;

class TaskHeapAddressSpace : public testing::Test {
protected:
    void SetUp() override
    {
#ifdef TESS_TESTS_EMULATED
        GTEST_FLAG_SET(death_test_style, "fast");
#else
        GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    }
    void TearDown() override { GTEST_FLAG_SET(death_test_style, style_); }

private:
    std::string style_ = GTEST_FLAG_GET(death_test_style);
};

// A limit such as R's unix::rlimit_as sets: well above what this process
// maps, well below the heap's whole range (16 GiB; 256 MiB in 32 bits).
int allocates_under_a_later_limit()
{
    void* first = CoTaskMemAlloc(24);
    if (!first) return 2;
    const rlim_t bytes = sizeof(void*) == 8 ? rlim_t(8) << 30 : rlim_t(200) << 20;
    const rlimit limit{bytes, RLIM_INFINITY};
    if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
    void* from_malloc = std::malloc(32 * mib);
    void* large = CoTaskMemAlloc(8 * mib);
    std::vector<void*> small(100'000);
    for (void*& b : small) {
        if (!(b = CoTaskMemAlloc(40))) return 4;
    }
    if (!from_malloc || !large) return 5;
    for (void* b : small) CoTaskMemFree(b);
    CoTaskMemFree(large);
    CoTaskMemFree(first);
    std::free(from_malloc);
    return 0;
}

TEST_F(TaskHeapAddressSpace, ALimitOfTheAddressSpaceSetLaterLeavesRoomToAllocate)
{
    if (!winc_task_heap_in_use()) GTEST_SKIP() << "every block is malloc's (and a sanitizer maps its shadow)";
    EXPECT_EXIT(_exit(allocates_under_a_later_limit()), testing::ExitedWithCode(0), "");
}

// The advice flags of the mapping that holds `address`, as /proc/self/smaps
// lists them ("hg": huge pages asked for, "nh": asked not to be).
std::vector<std::string> advice_of(const void* address)
{
    const auto wanted = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= wanted && wanted < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            std::istringstream flags(line.substr(8));
            std::vector<std::string> all;
            for (std::string flag; flags >> flag;) all.push_back(flag);
            return all;
        }
    }
    return {};
}

bool has(const std::vector<std::string>& flags, const char* flag)
{
    for (const std::string& f : flags) {
        if (f == flag) return true;
    }
    return false;
}

// The exit status says which step failed.
int second_slab_asks_for_huge_pages()
{
    constexpr size_t bytes = 200; // one size class, its slabs 2 MiB each
    void* first = CoTaskMemAlloc(bytes);
    const std::vector<std::string> first_flags = advice_of(first);
    if (first_flags.empty()) return 2;
    if (has(first_flags, "hg") || !has(first_flags, "nh")) return 3;
    std::vector<void*> more(2 * (2 * mib) / bytes);
    for (void*& b : more) b = CoTaskMemAlloc(bytes);
    const std::vector<std::string> later_flags = advice_of(more.back());
    if (!has(later_flags, "hg")) return 4;
    if (!has(advice_of(first), "nh")) return 5;
    for (void* b : more) CoTaskMemFree(b);
    CoTaskMemFree(first);
    return 0;
}

TEST_F(TaskHeapAddressSpace, AClassStartsOnOrdinaryPagesAndAsksForHugePagesFromItsSecondSlab)
{
    if (!winc_task_heap_in_use()) GTEST_SKIP() << "every block is malloc's";
#ifdef TESS_TESTS_EMULATED
    GTEST_SKIP() << "the emulator keeps page advice to itself";
#endif
    EXPECT_EXIT(_exit(second_slab_asks_for_huge_pages()), testing::ExitedWithCode(0), "");
}

} // namespace
