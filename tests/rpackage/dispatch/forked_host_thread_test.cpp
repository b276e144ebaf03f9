// The host thread across fork: a child forked on the host thread keeps it
// under its new thread id; a child forked on any other thread has none, and
// its guarded calls and host tasks fail at once instead of waiting for it.
// Children report by exit status; no R session is involved.
#include "dispatch/call_dispatcher.h"
#include "dispatch/host_thread.h"
#include "dispatch/packed_call.h"
#include "r/r_error.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tess::r {
namespace forked_host_thread_tests {

SEXP token() { return reinterpret_cast<SEXP>(intptr_t{100}); }

// What a child finds, as its exit status.
enum finding : int {
    runs_on_host = 10,
    fails_without_host = 11,
    unexpected = 12,
};

int guarded_call_finding()
{
    packed_call p = packed_call::of(token);
    try {
        return guarded_call(&p) == token() && on_host_thread() && host_thread() == GetCurrentThreadId() &&
                       host_thread_exists()
                   ? runs_on_host
                   : unexpected;
    } catch (const r_error& e) {
        return std::strcmp(e.what(), no_host_thread_text) == 0 && !on_host_thread() && !host_thread_exists()
                   ? fails_without_host
                   : unexpected;
    }
}

int run_on_host_finding()
{
    bool ran = false;
    try {
        run_on_host([&] { ran = true; });
        return ran ? runs_on_host : unexpected;
    } catch (const r_error& e) {
        return !ran && std::strcmp(e.what(), no_host_thread_text) == 0 ? fails_without_host : unexpected;
    }
}

// The exit status of a child running f, -1 when it did not end by itself.
// The bound is a guard against a child that waits forever, not a timing; a
// child leads a process group, so that ending it ends its own children too.
int status_of_child(const std::function<int()>& f, bool leads_group = true)
{
    const pid_t child = fork();
    if (child == 0) {
        if (leads_group) setpgid(0, 0);
        _exit(f());
    }
    if (child < 0) return -1;
    if (leads_group) setpgid(child, child);
    for (int ms = 0; ms < 10000; ++ms) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(1000);
    }
    kill(leads_group ? -child : child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

int status_of_child_forked_on_other_thread(const std::function<int()>& f)
{
    int status = -1;
    std::thread([&] { status = status_of_child(f); }).join();
    return status;
}

// The grandchild's finding when the child forks it on its only thread.
std::function<int()> in_grandchild(std::function<int()> f)
{
    return [f] { return status_of_child(f, false); };
}

struct fork_case {
    const char* name;
    bool on_host_thread;
    std::function<int()> check;
    int expected;
};

TEST(forked_host_thread, a_child_keeps_the_host_thread_only_when_forked_on_it)
{
    ASSERT_TRUE(bind_host_thread(GetCurrentThreadId()));
    const fork_case cases[] = {
        {"guarded call, forked on the host thread", true, guarded_call_finding, runs_on_host},
        {"host task, forked on the host thread", true, run_on_host_finding, runs_on_host},
        {"guarded call in a grandchild of the host thread", true, in_grandchild(guarded_call_finding), runs_on_host},
        {"guarded call, forked on another thread", false, guarded_call_finding, fails_without_host},
        {"host task, forked on another thread", false, run_on_host_finding, fails_without_host},
        {"guarded call in a grandchild of another thread", false, in_grandchild(guarded_call_finding),
         fails_without_host},
        {"host task in a grandchild of another thread", false, in_grandchild(run_on_host_finding),
         fails_without_host},
    };
    // Several children per case: each fork must find the same.
    for (const fork_case& c : cases)
        for (int child = 0; child < 3; ++child) {
            const int status =
                c.on_host_thread ? status_of_child(c.check) : status_of_child_forked_on_other_thread(c.check);
            EXPECT_EQ(status, c.expected) << c.name;
            if (status != c.expected) break;
        }
    // The parent keeps its host thread.
    EXPECT_TRUE(on_host_thread());
    EXPECT_TRUE(host_thread_exists());
}

} // namespace forked_host_thread_tests
} // namespace tess::r
