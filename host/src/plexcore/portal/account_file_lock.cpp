#include "portal/account_file_lock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {
namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

account_file_lock::~account_file_lock()
{
    if (fd_ >= 0) close(fd_);
}

bool account_file_lock::acquire(const std::string& path, std::string& failure)
{
    for (;;) {
        char* resolved = realpath(path.c_str(), nullptr);
        if (!resolved) {
            failure = std::strerror(errno);
            return false;
        }
        target_ = resolved;
        std::free(resolved);
        // Not blocking, so that a FIFO is refused rather than waited on.
        const int fd = open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat held{};
        if (fd < 0 || fstat(fd, &held) != 0) {
            failure = std::strerror(errno);
            if (fd >= 0) close(fd);
            return false;
        }
        if (!S_ISREG(held.st_mode)) {
            close(fd);
            failure = "not a regular file";
            return false;
        }
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            failure = std::strerror(errno);
            close(fd);
            return false;
        }
        // The writer we waited for has renamed a new file over this one:
        // that one is the file now, and its lock the one to wait for.
        struct stat now{};
        if (stat(target_.c_str(), &now) == 0 && same_file(now, held)) {
            fd_ = fd;
            return true;
        }
        close(fd);
    }
}

} // namespace host
