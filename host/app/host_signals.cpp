/*
 * Notes Ctrl-C for the application: the SIGINT handler sets a flag that take_interrupt reads and
 * clears, and writes a byte to a non-blocking pipe whose read end waiting readers poll and then
 * empty with drain_interrupt_wakeups. catch_interrupts must run first to create the pipe and
 * install the handler.
 */
#include "host_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace tessellon {
namespace {

std::atomic<bool> interrupted{false};
int wakeup[2] = {-1, -1};

extern "C" void note_interrupt(int)
{
    // errno is saved and restored because write can change it under the code the signal
    // interrupted.
    const int saved = errno;
    interrupted.store(true);
    if (wakeup[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(wakeup[1], &byte, 1);
    }
    errno = saved;
}

} // namespace

void catch_interrupts()
{
    if (wakeup[0] < 0 && pipe2(wakeup, O_CLOEXEC | O_NONBLOCK) != 0) wakeup[0] = wakeup[1] = -1;
    struct sigaction action {};
    action.sa_handler = note_interrupt;
    sigemptyset(&action.sa_mask);
    // Reads restart: the prompt's reader waits on the wake-up instead.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool take_interrupt() noexcept { return interrupted.exchange(false); }

int interrupt_wakeup_fd() noexcept { return wakeup[0]; }

void drain_interrupt_wakeups() noexcept
{
    char bytes[64];
    if (wakeup[0] >= 0)
        while (read(wakeup[0], bytes, sizeof bytes) > 0) {
        }
}

void block_interrupts_here(bool blocked) noexcept
{
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &interrupt, nullptr);
}

} // namespace tessellon
