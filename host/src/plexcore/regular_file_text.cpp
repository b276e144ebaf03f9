#include "regular_file_text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

class file_descriptor {
public:
    explicit file_descriptor(int fd) : fd_(fd) {}
    ~file_descriptor()
    {
        if (fd_ >= 0) close(fd_);
    }
    file_descriptor(const file_descriptor&) = delete;
    file_descriptor& operator=(const file_descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

const char* not_regular(mode_t mode)
{
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    return "is a device, not a regular file";
}

} // namespace

std::optional<std::string> read_regular_file(const std::string& path, std::string& failure)
{
    // O_NONBLOCK: opening a FIFO waits for a writer otherwise. The type is
    // taken from the opened file itself, so nothing can swap it in between;
    // on a regular file the flag changes nothing.
    const file_descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    struct stat status{};
    if (fstat(file.get(), &status) != 0) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        failure = not_regular(status.st_mode);
        return std::nullopt;
    }
    std::string content;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(file.get(), buffer, sizeof buffer);
        if (n == 0) return content;
        if (n > 0) {
            content.append(buffer, std::size_t(n));
        } else if (errno != EINTR) {
            failure = std::strerror(errno);
            return std::nullopt;
        }
    }
}

} // namespace host
