// The configuration file held for a rewrite: the file its path leads to
// (links followed, so that the new file replaces the link's target and the
// link stays), under an exclusive lock (flock) from before it is read until
// the new file has been renamed over it. Every writer of the host takes it,
// in any process, so concurrent additions each land.
#pragma once

#include <string>

namespace host {

class account_file_lock {
public:
    account_file_lock() = default;
    ~account_file_lock();
    account_file_lock(const account_file_lock&) = delete;
    account_file_lock& operator=(const account_file_lock&) = delete;

    // Waits for the lock of the regular file path leads to; false, with what
    // went wrong in failure, when there is none or it cannot be opened.
    bool acquire(const std::string& path, std::string& failure);
    // The file locked: the path with every link resolved.
    const std::string& target() const { return target_; }

private:
    int fd_ = -1;
    std::string target_;
};

} // namespace host
