#include "password_input.h"

#include "winc/memory.h"
#include "winc/platform.h"

#include <array>
#include <cerrno>
#include <cstdio>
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

// Byte by byte, so nothing after the line is taken from the input.
enum class line_end { found, input_ended, too_long, failed };
line_end read_line(int fd, std::array<char, max_password_bytes + 1>& buffer, std::size_t& length)
{
    length = 0;
    for (;;) {
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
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

bool read_password(const std::string& prompt, password_bstr& out, std::string& failure)
{
    const int fd = STDIN_FILENO;
    std::array<char, max_password_bytes + 1> buffer{};
    std::size_t length = 0;
    line_end end;
    if (isatty(fd)) {
        std::fputs(prompt.c_str(), stderr);
        std::fflush(stderr);
        echo_off quiet(fd);
        end = read_line(fd, buffer, length);
    } else {
        end = read_line(fd, buffer, length);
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
    return done;
}

} // namespace tessellon
