// GDAL, loaded at run time from the host installation: its OSR spatial
// reference functions as a record of entry points. Nothing of GDAL is linked.
#pragma once

#include "wide_string.h"

#include "winc/platform.h"

#include <array>

namespace tess {

// GDAL's own C types, as far as the conversions use them.
using ogr_srs_handle = void*;
using ogr_error = int; // OGRErr: 0 is success
using cpl_error_handler = void (*)(int error_class, int error_number, const char* message);

struct gdal_binding {
    ogr_srs_handle (*new_spatial_reference)(const char* wkt) = nullptr;   // required
    void (*destroy_spatial_reference)(ogr_srs_handle) = nullptr;          // required
    ogr_error (*export_to_proj4)(ogr_srs_handle, char** text) = nullptr;  // required
    ogr_error (*export_to_wkt)(ogr_srs_handle, char** text) = nullptr;
    ogr_error (*import_from_wkt)(ogr_srs_handle, char** text) = nullptr;  // required
    ogr_error (*import_from_proj4)(ogr_srs_handle, const char* text) = nullptr;
    void (*free_text)(void* text) = nullptr;                              // required
    // The host vendor's WKT dialect to standard WKT and back; optional.
    ogr_error (*morph_from_vendor_dialect)(ogr_srs_handle) = nullptr;
    ogr_error (*morph_to_vendor_dialect)(ogr_srs_handle) = nullptr;
    // The calling thread's message handler, and GDAL's own handler that keeps
    // every message but debug output to itself; optional.
    void (*push_error_handler)(cpl_error_handler) = nullptr;
    void (*pop_error_handler)() = nullptr;
    cpl_error_handler quiet_error_handler = nullptr;
};

// The file names GDAL is looked for under, newest first.
inline constexpr std::array<const char16_t*, 4> gdal_library_names = {
    u"libgdal.so.34", u"libgdal.so.33", u"libgdal.so.32", u"libgdal.so.31"};

// Loads GDAL once (later calls reuse it), makes sure GDAL knows its data
// folder, and fills `binding` by name. Null when no GDAL could be loaded or a
// required entry is missing; the record may then be partly filled. The
// library is never unloaded, so the entries stay valid for the process.
HMODULE load_gdal(gdal_binding& binding);

// Sets GDAL_DATA and GDAL_DRIVER_PATH in the environment where they are unset.
void set_gdal_environment();

// <install>/Resources/loxodata/gdaldata, from the host's bin folder.
wide_string gdal_data_folder();

} // namespace tess
