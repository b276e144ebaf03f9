#include "spatial_reference/gdal_library.h"

#include "entry/host_bin_dir.h"
#include "entry/module_pin.h"
#include "entry/path_join.h"
#include "spatial_reference/text_conversion.h"
#include "spatial_reference/gdal_from_host.h"

#include "winc/atl.h"

#include <string>

namespace tess {
namespace {

// Loaded at most once and never freed.
HMODULE gdal_module = nullptr;

using get_config_option_fn = const char* (*)(const char* key, const char* default_value);
using set_config_option_fn = void (*)(const char* key, const char* value);

template <class Function>
void resolve(HMODULE module, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(GetProcAddress(module, name));
}

} // namespace

HMODULE load_first_of(const wide_string& folder, DWORD flags)
{
    for (const char16_t* name : gdal_library_names) {
        const wide_string file = join_path(folder, name);
        if (HMODULE module = LoadLibraryExW(file.c_str(), nullptr, flags)) return module;
        (void)GetLastError(); // a missing name is expected; the next one is tried
    }
    return nullptr;
}

namespace {

// GDAL's own dependencies sit beside it in bin, so that folder joins the
// search path only for the time of the load.
HMODULE load_from_bin_folder()
{
    const wide_string& bin = host_bin_dir();
    DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(bin.c_str()); // fails for an empty folder; loads go on
    HMODULE module = load_first_of(bin, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
    // GDAL stays for the process, and so does the library that loaded it.
    if (module) pin_own_module();
    if (cookie) RemoveDllDirectory(cookie);
    return module;
}

void set_environment_where_unset(const char16_t* name, const wide_string& value)
{
    if (GetEnvironmentVariableW(name, nullptr, 0) != 0) return;
    SetEnvironmentVariableW(name, value.c_str());
    _wputenv_s(name, value.c_str());
}

// GDAL's data folder is set only when GDAL has none yet, from its option or
// from its environment variable.
void point_gdal_at_its_data(HMODULE module)
{
    get_config_option_fn get_option = nullptr;
    set_config_option_fn set_option = nullptr;
    resolve(module, "CPLGetConfigOption", get_option);
    resolve(module, "CPLSetConfigOption", set_option);
    if (!get_option || !set_option) {
        set_gdal_environment();
        return;
    }
    if (get_option("GDAL_DATA", nullptr)) return;
    const wide_string folder = gdal_data_folder();
    const std::string narrow = utf16_to_utf8(folder.c_str());
    if (!narrow.empty()) set_option("GDAL_DATA", narrow.c_str());
}

} // namespace

wide_string gdal_data_folder()
{
    const wide_string install = parent_folder(host_bin_dir());
    return join_path(join_path(join_path(install, u"Resources"), u"loxodata"), u"gdaldata");
}

void set_gdal_environment()
{
    set_environment_where_unset(u"GDAL_DATA", gdal_data_folder());
    set_environment_where_unset(u"GDAL_DRIVER_PATH", join_path(host_bin_dir(), u"gdalplugins"));
}

HMODULE load_gdal(gdal_binding& binding)
{
    if (!gdal_module) {
        HMODULE module = load_gdal_from_host();
        if (!module) module = load_from_bin_folder();
        if (!module) return nullptr;
        gdal_module = module;
    }
    point_gdal_at_its_data(gdal_module);

    resolve(gdal_module, "OSRNewSpatialReference", binding.new_spatial_reference);
    resolve(gdal_module, "OSRDestroySpatialReference", binding.destroy_spatial_reference);
    resolve(gdal_module, "OSRExportToProj4", binding.export_to_proj4);
    resolve(gdal_module, "OSRExportToWkt", binding.export_to_wkt);
    resolve(gdal_module, "OSRImportFromWkt", binding.import_from_wkt);
    resolve(gdal_module, "OSRImportFromProj4", binding.import_from_proj4);
    resolve(gdal_module, "VSIFree", binding.free_text);
    resolve(gdal_module, "OSRMorphFromESRI", binding.morph_from_vendor_dialect);
    resolve(gdal_module, "OSRMorphToESRI", binding.morph_to_vendor_dialect);
    resolve(gdal_module, "CPLPushErrorHandler", binding.push_error_handler);
    resolve(gdal_module, "CPLPopErrorHandler", binding.pop_error_handler);
    resolve(gdal_module, "CPLQuietErrorHandler", binding.quiet_error_handler);

    const bool complete = binding.new_spatial_reference && binding.destroy_spatial_reference &&
                          binding.export_to_proj4 && binding.import_from_wkt && binding.free_text;
    return complete ? gdal_module : nullptr;
}

} // namespace tess
