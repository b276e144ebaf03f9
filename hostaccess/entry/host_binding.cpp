#include "entry/host_binding.h"

#include "entry/boundary.h"
#include "entry/host_files.h"
#include "entry/module_path.h"
#include "entry/path_join.h"
#include "entry/registry_text.h"

#include "winc/platform.h"

#include <memory>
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

constexpr char16_t binding_failed_text[] = u"-Could not bind to a valid Tessellon Nuvex installation.";

bool binding_attempted = false;

host_status_record& status_record()
{
    // Built on first use, so its destructor joins the exit list then.
    static host_status_record record;
    return record;
}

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

// A failed binding may be explained by the older 32-bit host being installed.
void append_dorrin_hint(wide_string& message)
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

std::array<uint16_t, 4> version_words(uint64_t packed)
{
    return {static_cast<uint16_t>(packed), static_cast<uint16_t>(packed >> 16), static_cast<uint16_t>(packed >> 32),
            static_cast<uint16_t>(packed >> 48)};
}

void bind_host(host_status_record& record)
{
    if (binding_attempted) return;
    binding_attempted = true;
    // One character fits the string's inline storage: should the full text
    // fail to allocate, the record still reads as a failure.
    record.message = u"-";
    record.message = binding_failed_text;

    wide_string install_dir;
    if (!find_host_installation(install_dir)) {
        append_dorrin_hint(record.message);
        return;
    }
    record.core_version = version_words(host_core_version());
    record.install_dir = std::move(install_dir);
    record.message.clear();
}

} // namespace

const host_status_record* host_status() noexcept
{
    host_status_record& record = status_record();
    return guarded_quietly(&std::as_const(record), [&] {
        bind_host(record);
        return &std::as_const(record);
    });
}

bool find_host_installation(wide_string& install_dir)
{
    std::optional<wide_string> folder = search_installation();
    if (!folder) return false;
    install_dir = std::move(*folder);
    CoInitialize(nullptr); // the binding thread needs COM; its result does not matter
    return true;
}

uint64_t host_core_version()
{
    // The version of the core library this process loaded, not of whichever
    // file of that name the search path finds first; the bare name only when
    // none is loaded.
    wide_string source = core_library_name;
    if (HMODULE core = GetModuleHandleW(core_library_name)) {
        if (std::optional<wide_string> path = module_file_name(core)) source = std::move(*path);
    }
    const DWORD size = GetFileVersionInfoSizeW(source.c_str(), nullptr);
    if (size == 0) return 0;
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[size]());
    if (!block) return 0;
    if (!GetFileVersionInfoW(source.c_str(), 0, size, block.get())) return 0;
    void* data = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.get(), u"\\", &data, &length) || !data || length < sizeof(VS_FIXEDFILEINFO)) return 0;
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(data);
    const uint64_t major = HIWORD(info->dwProductVersionMS);
    const uint64_t minor = LOWORD(info->dwProductVersionMS);
    const uint64_t third = HIWORD(info->dwProductVersionLS);
    const uint64_t fourth = LOWORD(info->dwProductVersionLS);
    return major | minor << 16 | third << 32 | fourth << 48;
}

} // namespace tess
