#include "password_input.h"

#include "host_signals.h"

#include "winc/memory.h"
#include "winc/platform.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace tessellon {
namespace {

// Longer lines are refused rather than cut, which would store another password.
constexpr std::size_t max_password_bytes = 1024;

// Echo off on the terminal while it lives.
class echo_off {
public:
    explicit echo_off(int fd) : fd_(fd)
    {
        if (tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~echo_off()
    {
        if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    echo_off(const echo_off&) = delete;
    echo_off& operator=(const echo_off&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

std::atomic<int> wake_fd{-1};

extern "C" void wake_reader(int)
{
    const int saved = errno;
    const char byte = 1;
    const int fd = wake_fd.load();
    // A full pipe has woken the reader already.
    [[maybe_unused]] const ssize_t written = fd >= 0 ? write(fd, &byte, 1) : 0;
    errno = saved;
}

// Ctrl-C while it lives ends the read. The application's handler only notes
// an interrupt and lets read() restart, which took the next line typed as the
// password; this handler writes to a pipe the reader polls too, so it wakes
// whichever thread the signal lands on. A SIGINT that is ignored stays so.
class interrupt_watch {
public:
    interrupt_watch()
    {
        if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) return;
        wake_fd.store(fds_[1]);
        struct sigaction wake {};
        wake.sa_handler = wake_reader;
        sigemptyset(&wake.sa_mask);
        if (sigaction(SIGINT, nullptr, &saved_) == 0 && saved_.sa_handler != SIG_IGN)
            installed_ = sigaction(SIGINT, &wake, nullptr) == 0;
    }
    ~interrupt_watch()
    {
        if (installed_) sigaction(SIGINT, &saved_, nullptr);
        wake_fd.store(-1);
        for (int fd : fds_)
            if (fd >= 0) close(fd);
    }
    interrupt_watch(const interrupt_watch&) = delete;
    interrupt_watch& operator=(const interrupt_watch&) = delete;

    int fd() const { return fds_[0]; }
    // Counts the interrupts the application's handler noted before this one
    // was in place.
    bool interrupted() const
    {
        char byte = 0;
        return take_interrupt() || (fds_[0] >= 0 && read(fds_[0], &byte, 1) == 1);
    }

private:
    int fds_[2] = {-1, -1};
    struct sigaction saved_ {};
    bool installed_ = false;
};

// Byte by byte, so nothing after the line is taken from the input.
enum class line_end { found, input_ended, too_long, failed, interrupted };
line_end read_line(int fd, const interrupt_watch& watch, std::array<char, max_password_bytes + 1>& buffer,
                   std::size_t& length)
{
    length = 0;
    for (;;) {
        if (watch.interrupted()) return line_end::interrupted;
        pollfd ready[] = {{fd, POLLIN, 0}, {watch.fd(), POLLIN, 0}};
        const int n_ready = poll(ready, watch.fd() >= 0 ? 2 : 1, -1);
        if (n_ready < 0 && errno == EINTR) continue;
        if (n_ready < 0) return line_end::failed;
        if (ready[1].revents != 0) continue;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return line_end::failed;
        if (n == 0) return length > 0 ? line_end::found : line_end::input_ended;
        if (c == '\n') break;
        if (length == max_password_bytes) return line_end::too_long;
        buffer[length++] = c;
    }
    if (length > 0 && buffer[length - 1] == '\r') --length;
    return line_end::found;
}

} // namespace

password_bstr::~password_bstr() { take(nullptr); }

void password_bstr::take(BSTR text)
{
    if (text_) {
        SecureZeroMemory(text_, SysStringByteLen(text_));
        SysFreeString(text_);
    }
    text_ = text;
}

password_read read_password(const std::string& prompt, password_bstr& out, std::string& failure)
{
    const int fd = STDIN_FILENO;
    std::array<char, max_password_bytes + 1> buffer{};
    std::size_t length = 0;
    line_end end;
    const bool terminal = isatty(fd);
    {
        interrupt_watch watch;
        if (terminal) {
            // Echo goes off before the prompt shows: turning it off flushes
            // the input, which would lose what is typed after the prompt.
            echo_off quiet(fd);
            std::fputs(prompt.c_str(), stderr);
            std::fflush(stderr);
            end = read_line(fd, watch, buffer, length);
        } else {
            end = read_line(fd, watch, buffer, length);
        }
    }
    if (end == line_end::interrupted) {
        // The line the prompt opened, ended now that echo is back.
        if (terminal) std::fputc('\n', stderr);
        SecureZeroMemory(buffer.data(), buffer.size());
        return password_read::interrupted;
    }
    bool done = false;
    if (end == line_end::input_ended) failure = "no password on standard input";
    else if (end == line_end::too_long) failure = "the password is longer than 1024 bytes";
    else if (end == line_end::failed) failure = "standard input cannot be read";
    else if (length == 0) failure = "the password is empty";
    else {
        const int chars = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, buffer.data(), int(length), nullptr, 0);
        password_bstr text;
        if (chars > 0) text.take(SysAllocStringLen(nullptr, UINT(chars)));
        done = text.get() && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, buffer.data(), int(length),
                                                 text.get(), chars) == chars;
        if (done) out.take(text.release());
        else failure = chars > 0 ? "out of memory" : "the password is not UTF-8 text";
    }
    SecureZeroMemory(buffer.data(), buffer.size());
    return done ? password_read::done : password_read::refused;
}

} // namespace tessellon
