// The folders a bare module name is searched in, and the DLL directories.
#include "loader_internal.h"

#include "winc/errors.h"
#include "winc/loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace winc::loader {

namespace {

struct dll_directories {
    std::mutex lock;
    // Each folder lives in its own heap string, so its address stays fixed while the vector grows
    // or loses entries; that address is the cookie AddDllDirectory returns.
    std::vector<std::unique_ptr<std::string>> folders; // a cookie is the string's address
};

// Never destroyed: modules call in from their exit handlers, in any order.
dll_directories& directories()
{
    static dll_directories* d = new dll_directories;
    return *d;
}

// Splits on ':' and makes each entry absolute, skipping empty entries. For example, "a::b" gives
// absolute(a) then absolute(b). NULL or "" gives no folders.
std::vector<std::string> path_list(const char* text)
{
    std::vector<std::string> out;
    for (std::string_view rest = text ? text : ""; !rest.empty();) {
        size_t colon = rest.find(':');
        if (colon != 0) out.push_back(absolute(rest.substr(0, colon)));
        rest = colon == rest.npos ? std::string_view() : rest.substr(colon + 1);
    }
    return out;
}

// Where ld.so looks for a bare name that libwinc asks for: LD_LIBRARY_PATH,
// libwinc's RUNPATH ($ORIGIN), then the C library's folder standing in for
// the cache, and the default folders.
std::vector<std::string> system_folders()
{
    std::vector<std::string> folders = path_list(std::getenv("LD_LIBRARY_PATH"));
    // dladdr on a function of this library and on getpid finds the files holding them; only
    // absolute paths are kept, and their folders are added.
    for (const void* address : {reinterpret_cast<const void*>(&directories), reinterpret_cast<const void*>(&::getpid)}) {
        Dl_info info{};
        if (dladdr(address, &info) && info.dli_fname && *info.dli_fname == '/')
            folders.push_back(folder_of(info.dli_fname));
    }
    folders.insert(folders.end(), {"/lib", "/usr/lib"});
    return folders;
}

constexpr DWORD search_flags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                               LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32 |
                               LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;

} // namespace

// An empty string in the result stands for the system folders, which locate_file expands through
// system_folders. With no search flags the order is the executable's folder, the system folders,
// the current folder, then PATH. LOAD_LIBRARY_SEARCH_DEFAULT_DIRS means application, user and
// system folders together; LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR adds no folder here.
std::vector<std::string> search_order(DWORD flags)
{
    const DWORD search = flags & search_flags;
    if (search == 0) {
        // The standard search; DLL directories take part only when asked for.
        std::vector<std::string> order = {folder_of(executable_path()), std::string(), current_folder()};
        for (auto& folder : path_list(std::getenv("PATH"))) order.push_back(std::move(folder));
        return order;
    }
    std::vector<std::string> order;
    const bool all = search & LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (all || (search & LOAD_LIBRARY_SEARCH_APPLICATION_DIR)) order.push_back(folder_of(executable_path()));
    if (all || (search & LOAD_LIBRARY_SEARCH_USER_DIRS)) {
        auto& d = directories();
        std::lock_guard guard(d.lock);
        for (const auto& folder : d.folders) order.push_back(*folder);
    }
    if (all || (search & LOAD_LIBRARY_SEARCH_SYSTEM32)) order.emplace_back();
    return order;
}

// A name containing '/' is only made absolute, without checking that it exists. Otherwise a loaded
// module of that name wins, then the first regular file found in the default search order.
std::optional<std::string> locate_file(const std::string& name)
{
    if (name.find('/') != std::string::npos) return absolute(name);
    if (auto loaded = loaded_file(name)) return loaded;
    for (const auto& folder : search_order(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) {
        const auto folders = folder.empty() ? system_folders() : std::vector<std::string>{folder};
        for (const auto& f : folders)
            if (std::string candidate = join(f, name); is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

} // namespace winc::loader

extern "C" DLL_DIRECTORY_COOKIE AddDllDirectory(LPCWSTR folder)
{
    auto path = winc::loader::to_utf8(folder);
    // Only absolute folders are accepted. Trailing slashes are stripped but a lone "/" is kept, so
    // "/opt/x//" is stored as "/opt/x".
    if (!path || path->empty() || path->front() != '/') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    while (path->size() > 1 && path->back() == '/') path->pop_back();
    auto& d = winc::loader::directories();
    std::lock_guard guard(d.lock);
    d.folders.push_back(std::make_unique<std::string>(std::move(*path)));
    return d.folders.back().get();
}

// An unknown cookie, or one already removed, fails with ERROR_INVALID_PARAMETER.
extern "C" BOOL RemoveDllDirectory(DLL_DIRECTORY_COOKIE cookie)
{
    auto& d = winc::loader::directories();
    std::lock_guard guard(d.lock);
    for (auto it = d.folders.begin(); it != d.folders.end(); ++it) {
        if (it->get() == cookie) {
            d.folders.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
