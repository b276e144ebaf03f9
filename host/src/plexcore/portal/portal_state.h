// What the host remembers of its portals while the process runs: the active
// portal's URL and the portals signed in, each with its user, token and
// session. One state per configuration file; sign-on objects of any thread
// share it, so every access holds its one lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace host {

struct portal_sign_in {
    std::u16string user;
    std::u16string token;
    std::u16string session;
};

class portal_state {
public:
    explicit portal_state(std::u16string active_url) : active_url_(std::move(active_url)) {}

    std::u16string active_url() const;
    void set_active_url(std::u16string url);
    std::optional<portal_sign_in> sign_in_at(std::u16string_view url) const;
    // The active portal's sign-in, read with the URL in one step.
    std::optional<portal_sign_in> active_sign_in() const;
    void signed_in(std::u16string url, portal_sign_in record);
    void sign_out(std::u16string_view url);

private:
    mutable std::mutex lock_;
    std::u16string active_url_;
    std::map<std::u16string, portal_sign_in, std::less<>> signed_in_;
};

// The state of the portals configured in the file at path; the first use
// starts it with the file's active URL.
std::shared_ptr<portal_state> portal_state_of(const std::string& path, const std::u16string& active_url);

} // namespace host
