#include "entry/dorrin/host_runtime.h"

#include "entry/edition_binding.h"
#include "entry/host_bin_dir.h"
#include "entry/module_path.h"
#include "entry/path_join.h"

#include "stelmar/class_ids.h"
#include "stelmar/runtime_binding.h"
#include "winc/atl.h"
#include "winc/platform.h"

#include <optional>
#include <utility>

namespace tess {
namespace {

constexpr char16_t host_library_name[] = u"Mirelm.so";

// GDAL's data ships in the bin folder of this host; a folder the user chose
// is left alone.
void default_gdal_data(const wide_string& bin)
{
    if (GetEnvironmentVariableW(u"GDAL_DATA", nullptr, 0) != 0) return;
    SetEnvironmentVariableW(u"GDAL_DATA", join_path(join_path(bin, u"loxodata"), u"gdaldata").c_str());
}

} // namespace

const char16_t* binding_failure_text() noexcept { return u"-Could not bind to a valid Tessellon Dorrin installation."; }

bool bind_edition_host(wide_string& install_dir) { return bind_host_runtime(install_dir); }

// This host keeps nothing in the registry that could explain a failure.
void explain_binding_failure(wide_string&) {}

bool bind_host_runtime(wide_string& install_dir)
{
    CoInitialize(nullptr); // the binding thread needs COM; its result does not matter
    CComPtr<stelmar::runtime_binding> binding;
    if (FAILED(binding.CoCreateInstance(stelmar::clsid::runtime_binding, nullptr, CLSCTX_ALL)) || !binding) return false;
    // Whether this call or an earlier one bound the process makes no difference.
    VARIANT_BOOL bound = VARIANT_FALSE;
    if (binding->bind(stelmar::host_product::dorrin, nullptr, &bound) != S_OK) return false;
    // The binding loaded the host library; its folder is the host's bin folder.
    HMODULE host_library = GetModuleHandleW(host_library_name);
    if (!host_library) return false;
    // Read in full: a path cut at some length would name another folder.
    std::optional<wide_string> path = module_file_name(host_library);
    if (!path) return false;
    wide_string bin = parent_folder(*path);
    default_gdal_data(bin);
    install_dir = std::move(bin);
    return true;
}

} // namespace tess
