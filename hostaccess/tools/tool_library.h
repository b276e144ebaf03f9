// How the developer tools reach the host-access library: loaded from the
// build tree's lib folder (or a path given), entered through `api`, and the
// host bound before anything else, as the R package library does.
#pragma once

#include "host_api.h"

#include "winc/text.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tess::tools {

inline std::filesystem::path default_library_path()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "sablon_nuvex.so";
    return self.parent_path().parent_path() / "lib" / "sablon_nuvex.so";
}

// The library's host interface, or null after saying on stderr why not. The
// library stays loaded until the process ends, as it does under R.
inline host_api* load_host_api(const std::string& library)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "Failed to load '%s': %s\n", library.c_str(), dlerror());
        return nullptr;
    }
    auto entry = reinterpret_cast<api_function>(dlsym(handle, "api"));
    host_api* host = entry ? entry(false) : nullptr;
    if (!host) std::fprintf(stderr, "'%s' gives no host interface\n", library.c_str());
    return host;
}

// Binds the host; the host's text when that fails.
inline std::optional<std::string> binding_failure(host_api& host)
{
    const host_status_record* status = host.host_status();
    if (status->message.empty() || status->message.front() != u'-') return std::nullopt;
    return winc::utf16_to_utf8(std::u16string_view(status->message).substr(1));
}

} // namespace tess::tools
