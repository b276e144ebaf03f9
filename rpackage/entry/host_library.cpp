#include "entry/host_library.h"

#include "entry/edition_names.h"
#include "entry/library_state.h"
#include "r/win_text_buffer.h"

#include "winc/text.h"

#include <cstdlib>
#include <memory>

namespace tess::r {
namespace {

// The module's path as the loader knows it, in full.
std::optional<wide_string> module_path(HMODULE module)
{
    return read_truncating_text(
        [module](char16_t* buffer, DWORD size) { return GetModuleFileNameW(module, buffer, size); });
}

// A module loaded through a symbolic link would otherwise look for its
// sibling beside the link.
wide_string real_path(const wide_string& path)
{
    bool ok = false;
    const std::string narrow = winc::utf16_to_utf8(path, &ok);
    if (!ok) return path;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(narrow.c_str(), nullptr), &std::free);
    if (!resolved) return path;
    wide_string wide = winc::utf8_to_utf16(resolved.get(), &ok);
    return ok ? wide : path;
}

// The folder is everything up to the last separator; a path without one
// keeps nothing of itself.
wide_string replace_file_name(const wide_string& path, const char16_t* file_name)
{
    const size_t cut = path.find_last_of(u"\\/");
    wide_string folder = cut == wide_string::npos ? wide_string() : path.substr(0, cut + 1);
    return folder + file_name;
}

} // namespace

std::optional<wide_string> sibling_library_path(HMODULE module, const char16_t* file_name)
{
    const std::optional<wide_string> own = module_path(module);
    if (!own) return std::nullopt;
    return replace_file_name(real_path(*own), file_name);
}

bool load_host_library(HMODULE module)
{
    if (host) return true;
    try {
        const std::optional<wide_string> own = module_path(module);
        // A path that cannot be read in full would name another folder.
        if (!own) return false;
        HMODULE pinned = nullptr;
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, own->c_str(), &pinned);

        const wide_string sibling = replace_file_name(real_path(*own), edition.host_library_file);
        // Only the named file: neither the current folder nor PATH is searched.
        host_library = LoadLibraryExW(sibling.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
        api_entry = host_library ? reinterpret_cast<api_function>(GetProcAddress(host_library, "api")) : nullptr;
        if (!api_entry) return false;

        host_api* object = api_entry(in_process);
        if (!object) return false;
        // Empties the thread's error object before any routine reads it.
        object->last_error();
        host = object;
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace tess::r
