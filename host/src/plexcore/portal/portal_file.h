// The portal configuration: the known portals in order, each with its
// accounts, and the active portal's URL. A JSON file (host/README.md):
// <install>/Resources/portal/portals.json, or the file TESS_HOST_PORTAL_FILE
// names.
#pragma once

#include "winc/types.h"

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

struct portal_account {
    std::u16string user;
    std::string password_hash;
};

struct known_portal {
    std::u16string url;
    std::u16string version;
    std::u16string organization;
    std::vector<portal_account> accounts;

    const portal_account* account(std::u16string_view user) const;
};

struct portal_configuration {
    std::vector<known_portal> portals;
    std::u16string active_url;

    const known_portal* portal(std::u16string_view url) const;
};

std::string portal_file_path();

// The configuration, or a text naming the file and what is wrong with it.
std::variant<portal_configuration, std::u16string> read_portal_file(const std::string& path);

// Sets user's hash at the portal url in the file, keeping everything else,
// through a new file renamed over the old one with its permissions, all
// under the file's lock (account_file_lock.h); a link is written through to
// the file it leads to. The hash is made only once the portal is found.
// Failures come back with a description in the thread's error object.
HRESULT store_portal_account(const std::string& path, std::u16string_view url, std::u16string_view user,
                             const std::function<std::string()>& password_hash);

} // namespace host
