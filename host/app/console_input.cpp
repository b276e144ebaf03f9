/*
 * Gathers stdin in chunks into a buffer and hands out one line per call, waiting in poll on both
 * stdin and the interrupt wake-up descriptor so that a Ctrl-C ends the wait.
 */
#include "console_input.h"

#include "host_signals.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace tessellon {

bool console_input::take_buffered_line(std::string& line)
{
    const std::string::size_type end = buffered_.find('\n');
    if (end == std::string::npos) return false;
    // The line excludes its '\n'; erasing end + 1 drops that too.
    line.assign(buffered_, 0, end);
    buffered_.erase(0, end + 1);
    return true;
}

console_input::result console_input::read_line(std::string& line)
{
    for (;;) {
        if (take_buffered_line(line)) return result::line;
        // Once input has ended, leftover text without a line end is returned as one last line, and
        // the next call returns ended.
        if (ended_) {
            if (buffered_.empty()) return result::ended;
            line.swap(buffered_);
            buffered_.clear();
            return result::line;
        }
        pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {interrupt_wakeup_fd(), POLLIN, 0}};
        // Without a wake-up descriptor, only stdin is polled.
        const nfds_t count = waits[1].fd >= 0 ? 2 : 1;
        if (poll(waits, count, -1) < 0) {
            if (errno == EINTR) continue;
            // A poll failure other than a signal counts as the end of input.
            ended_ = true;
            continue;
        }
        if (count == 2 && (waits[1].revents & POLLIN)) {
            drain_interrupt_wakeups();
            // A wake-up with no pending interrupt falls through to stdin.
            if (take_interrupt()) {
                buffered_.clear();
                return result::interrupted;
            }
        }
        // Hang-ups and errors are read as well, so read returns 0 or fails and marks the end.
        if (waits[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char bytes[4096];
            const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                ended_ = true;
            else
                buffered_.append(bytes, static_cast<size_t>(n));
        }
    }
}

} // namespace tessellon
