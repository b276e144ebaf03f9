#include "entry/nuvex/host_installation.h"

#include "entry/edition_binding.h"
#include "entry/host_files.h"
#include "entry/path_join.h"
#include "entry/registry_text.h"

#include "winc/platform.h"

#include <new>
#include <optional>
#include <utility>

namespace tess {
namespace {

constexpr const char16_t* installation_keys[] = {
    u"SOFTWARE\\Quorvane\\TessellonNuvex",
    u"SOFTWARE\\Quorvane\\TessellonNuvex1.0",
};
constexpr DWORD install_dir_buffer_bytes = 4096;

constexpr char16_t dorrin_key[] = u"SOFTWARE\\Wow6432Node\\Quorvane\\Tessellon";
constexpr DWORD real_version_buffer_bytes = 256;

// A relative folder would make the loader resolve the core library against the
// current directory, so only an absolute one can name an installation.
bool is_absolute_folder(const wide_string& folder) { return !folder.empty() && folder.front() == u'/'; }

// Loads <folder>/bin/<core> with the bin folder in the DLL search path, so the
// core's own dependencies are found there. Both stay for the process on
// success; a failed load takes its search folder out again.
bool load_core_from(const wide_string& install_folder)
{
    wide_string bin;
    wide_string core_path;
    try {
        bin = join_path(install_folder, bin_folder_name);
        core_path = join_path(bin, core_library_name);
    } catch (const std::bad_alloc&) {
        return false; // this place is abandoned; the search goes on
    }
    DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(bin.c_str());
    if (LoadLibraryExW(core_path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) return true;
    if (cookie) RemoveDllDirectory(cookie);
    return false;
}

std::optional<wide_string> search_installation()
{
    const HKEY roots[] = {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    registry_key key; // one key open at a time: opening the next closes the last
    for (HKEY root : roots) {
        for (const char16_t* sub_key : installation_keys) {
            if (!key.open(root, sub_key)) continue;
            std::optional<wide_string> folder = read_registry_text(key.get(), u"InstallDir", install_dir_buffer_bytes);
            if (!folder || !is_absolute_folder(*folder)) continue;
            if (load_core_from(*folder)) return folder;
        }
    }
    return std::nullopt;
}

} // namespace

const char16_t* binding_failure_text() noexcept { return u"-Could not bind to a valid Tessellon Nuvex installation."; }

bool bind_edition_host(wide_string& install_dir) { return find_host_installation(install_dir); }

// A failed binding may be explained by the older 32-bit host being installed.
void explain_binding_failure(wide_string& message)
{
    registry_key key;
    if (!key.open(HKEY_LOCAL_MACHINE, dorrin_key)) return;
    const std::optional<wide_string> version = read_registry_text(key.get(), u"RealVersion", real_version_buffer_bytes);
    if (!version) return;
    wide_string hint = u"\nFound Tessellon Dorrin (32-bit) Version ";
    hint += *version;
    hint += u".\nYou'll need to use the 32-bit version of R.";
    message += hint;
}

bool find_host_installation(wide_string& install_dir)
{
    std::optional<wide_string> folder = search_installation();
    if (!folder) return false;
    install_dir = std::move(*folder);
    CoInitialize(nullptr); // the binding thread needs COM; its result does not matter
    return true;
}

} // namespace tess
