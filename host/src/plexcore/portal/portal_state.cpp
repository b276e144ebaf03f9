/*
 * Keeps what the process knows of its portals behind one mutex: every member takes lock_ for its
 * whole body and returns copies, so a caller's result stays valid whatever other threads do next.
 * portal_state_of gives each configuration file path one shared state from a table that lives as
 * long as the process.
 */
#include "portal/portal_state.h"

namespace host {

std::u16string portal_state::active_url() const
{
    std::lock_guard guard(lock_);
    return active_url_;
}

void portal_state::set_active_url(std::u16string url)
{
    std::lock_guard guard(lock_);
    active_url_ = std::move(url);
}

std::optional<portal_sign_in> portal_state::sign_in_at(std::u16string_view url) const
{
    std::lock_guard guard(lock_);
    // The map's comparator is std::less<>, so the string_view is compared directly and no
    // temporary u16string is built for the lookup.
    const auto found = signed_in_.find(url);
    if (found == signed_in_.end()) return std::nullopt;
    return found->second;
}

std::optional<portal_sign_in> portal_state::active_sign_in() const
{
    std::lock_guard guard(lock_);
    // Reading active_url_ and the map under one hold means a concurrent set_active_url cannot pair
    // the old URL with another portal's sign-in.
    const auto found = signed_in_.find(active_url_);
    if (found == signed_in_.end()) return std::nullopt;
    return found->second;
}

void portal_state::signed_in(std::u16string url, portal_sign_in record)
{
    std::lock_guard guard(lock_);
    // A second sign-in at the same URL replaces the first record, and its token with it.
    signed_in_.insert_or_assign(std::move(url), std::move(record));
}

void portal_state::sign_out(std::u16string_view url)
{
    std::lock_guard guard(lock_);
    // Signing out of a URL that is not signed in does nothing.
    if (const auto found = signed_in_.find(url); found != signed_in_.end()) signed_in_.erase(found);
}

namespace {

struct state_table {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<portal_state>> by_file;
};

// Never destroyed: sign-on objects may still be released at exit.
state_table& the_states()
{
    // A function-local static is initialised once even when several threads get here together.
    static state_table* table = new state_table;
    return *table;
}

} // namespace

std::shared_ptr<portal_state> portal_state_of(const std::string& path, const std::u16string& active_url)
{
    state_table& table = the_states();
    std::lock_guard guard(table.lock);
    // operator[] inserts a null pointer for a path not seen before, which the next line fills;
    // later calls get that state and their active_url is ignored.
    auto& state = table.by_file[path];
    if (!state) state = std::make_shared<portal_state>(active_url);
    return state;
}

} // namespace host
