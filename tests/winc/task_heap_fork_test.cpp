// A fork while other threads make the task heap's first allocations: the
// child of such a fork must be able to allocate, and end. The heap is made
// when the library loads, so no fork can catch it half made.
#include "winc/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for a child; one still running at the bound is killed and counts as
// failed. The bound guards against a child that hangs, it is no timing. A
// child that leads a process group is ended with all it left running.
bool ended_well(pid_t child, int bound_ms, bool leads_group = false)
{
    bool ended = false;
    bool well = false;
    for (int ms = 0; ms < bound_ms && !ended; ++ms) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            ended = true;
            well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        } else {
            usleep(1000);
        }
    }
    if (leads_group) kill(-child, SIGKILL);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return well;
}

void allocate_and_free(int times)
{
    for (int i = 0; i < times; ++i) CoTaskMemFree(CoTaskMemAlloc(16 + i % 200));
}

// Threads start allocating while this thread forks at once and again; each
// child allocates and ends.
int fork_while_threads_start_allocating()
{
    std::vector<std::thread> allocating;
    for (int t = 0; t < 4; ++t) allocating.emplace_back(allocate_and_free, 2000);
    std::vector<pid_t> children;
    for (int f = 0; f < 8; ++f) {
        const pid_t child = fork();
        if (child == 0) {
            allocate_and_free(10);
            _exit(0);
        }
        if (child > 0) children.push_back(child);
    }
    for (std::thread& t : allocating) t.join();
    bool all_ended = children.size() == 8;
    for (pid_t child : children) all_ended = ended_well(child, 10'000) && all_ended;
    return all_ended ? 0 : 1;
}

// Each round runs in a copy of a process whose heap no code has used yet:
// the death test runs in a fresh process (the program started anew), which
// allocates nothing before the rounds fork from it.
int rounds_from_an_unused_heap()
{
    for (int round = 0; round < 25; ++round) {
        const pid_t child = fork();
        if (child == 0) {
            setpgid(0, 0);
            _exit(fork_while_threads_start_allocating());
        }
        if (child < 0) return 1;
        setpgid(child, child);
        if (!ended_well(child, 30'000, true)) return 1;
    }
    return 0;
}

TEST(TaskHeapFork, ChildrenOfForksDuringTheFirstAllocationsEnd)
{
#ifdef TESS_TESTS_EMULATED
    // QEMU's user mode can leave the child of a fork taken while threads run
    // waiting for ever inside the emulator, whichever allocator serves it.
    GTEST_SKIP() << "a fork beside running threads is not reliable under QEMU's user mode";
#endif
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(rounds_from_an_unused_heap()), testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
