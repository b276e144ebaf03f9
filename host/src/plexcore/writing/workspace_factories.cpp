// The two workspace factories: new empty stores in a folder, and existing
// stores opened by path.
#include "com_object.h"
#include "datasets/catalog_path.h"
#include "datasets/gdal_errors.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "writing/catalog_names.h"
#include "writing/new_store_sync.h"
#include "writing/write_errors.h"

#include "stelmar/property_set.h"
#include "stelmar/workspace.h"
#include "stelmar/workspace_factory.h"

#include <cpl_string.h>
#include <gdal_priv.h>

#include <unistd.h>

#include <filesystem>

namespace host {
namespace {

enum class factory_kind { file_gdb, sqlite };

// True only when the property is returned with S_OK and converts to a true VT_BOOL. A null
// property set, a missing property or a value that does not convert all read as false.
bool property_true(stelmar::property_set* properties, const char16_t* name)
{
    if (properties == nullptr) return false;
    CComBSTR key(name);
    CComVariant value;
    if (properties->get_property(key, &value) != S_OK) return false;
    return SUCCEEDED(value.ChangeType(VT_BOOL)) && value.boolVal != VARIANT_FALSE;
}

// One factory per store family, chosen by Kind at compile time. create makes an empty store in a
// folder and hands back its workspace name. open_from_file checks the path, then opens the store
// through the catalog path opener.
template <factory_kind Kind>
class workspace_factory_object final
    : public com_object<workspace_factory_object<Kind>, stelmar::workspace_factory> {
public:
    HRESULT create(BSTR parent, BSTR name, stelmar::property_set* properties, HWND,
                   stelmar::workspace_name** made) override
    {
        // Cleared first so that no failure leaves a stale pointer. made may be null when the
        // caller wants only the store.
        if (made != nullptr) *made = nullptr;
        return guarded([&]() -> HRESULT {
            const auto folder_text = utf8_of(parent);
            const auto name_text = utf8_of(name);
            if (!folder_text || !name_text) return report_failure(E_INVALIDARG, u"the path is not valid text");
            const std::filesystem::path folder(*folder_text);
            std::string file = *name_text;
            // The name must be one entry inside the folder, so empty names, dot names and anything
            // containing a slash are refused.
            if (file.empty() || file == "." || file == ".." || file.find('/') != std::string::npos)
                return report_failure(E_INVALIDARG, "'" + file + "' cannot name a store");
            // 'roads' becomes 'roads.gdb', while a name that is_gdb_name already accepts is kept
            // as it is.
            if constexpr (Kind == factory_kind::file_gdb)
                if (!is_gdb_name(file)) file += ".gdb";
            std::error_code error;
            if (folder.empty() || !std::filesystem::is_directory(folder, error))
                return report_failure(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
                                      "the folder " + folder.string() + " does not exist");
            // Checked before GDAL runs, so a read-only folder gets its own error code instead of a
            // generic creation failure.
            if (::access(folder.c_str(), W_OK) != 0)
                return report_failure(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
                                      "the folder " + folder.string() + " is read-only");
            const std::filesystem::path target = folder / file;
            // symlink_status does not follow links, so a dangling link at the target also counts
            // as existing.
            if (std::filesystem::exists(std::filesystem::symlink_status(target, error)))
                return report_failure(already_exists, target.string() + " already exists");

            ensure_gdal_registered();
            // quiet stays alive through Create, so its message can explain a creation failure.
            gdal_quiet quiet;
            char** options = nullptr;
            const char* driver_name = "OpenFileGDB";
            if constexpr (Kind == factory_kind::sqlite) {
                const bool geopackage_1_2 = property_true(properties, u"IS_GEOPACKAGE_1.2");
                const bool gpkg_name = same_name(target.extension().string(), ".gpkg");
                // GPKG is used when the property asks for 1.2 or the extension passes same_name
                // against '.gpkg'; everything else becomes SQLite. 'roads.gpkg' without the
                // property gets GPKG with the driver's default version, and 'roads.sqlite' gets
                // SQLite.
                driver_name = geopackage_1_2 || gpkg_name ? "GPKG" : "SQLite";
                if (geopackage_1_2) options = CSLSetNameValue(options, "VERSION", "1.2");
            }
            GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driver_name);
            GDALDataset* dataset =
                driver ? driver->Create(target.c_str(), 0, 0, 0, GDT_Unknown, options) : nullptr;
            // The option list is freed before the result is checked, so it is freed on both paths.
            CSLDestroy(options);
            if (dataset == nullptr)
                return report_failure(E_FAIL, quiet.message("cannot create " + target.string()));
            // The new dataset is closed at once, and the file is noted only after closing, so the
            // next handle that opens it keeps syncing off.
            GDALClose(GDALDataset::ToHandle(dataset));
            if constexpr (Kind == factory_kind::sqlite) note_new_sqlite_file(target);
            if (made == nullptr) return S_OK;
            return make_workspace_name(target.string(), made);
        });
    }

    HRESULT open_from_file(BSTR path, HWND, stelmar::workspace** opened) override
    {
        if (opened == nullptr) return E_POINTER;
        *opened = nullptr;
        return guarded([&]() -> HRESULT {
            const auto text = utf8_of(path);
            if (!text) return report_failure(E_INVALIDARG, u"the path is not valid text");
            const std::filesystem::path store(*text);
            std::error_code error;
            // The path has to match the factory: a directory with a geodatabase name, or a regular
            // file with a SQLite name.
            const bool fits = Kind == factory_kind::file_gdb
                                  ? is_gdb_name(store) && std::filesystem::is_directory(store, error)
                                  : is_sqlite_name(store) && std::filesystem::is_regular_file(store, error);
            if (!fits)
                return report_failure(not_found, "there is no " +
                                                     std::string(Kind == factory_kind::file_gdb
                                                                     ? "file geodatabase"
                                                                     : "GeoPackage or SQLite file") +
                                                     " at " + *text);
            CComPtr<IUnknown> found;
            const HRESULT hr = open_catalog_path(view_of(path), &found);
            if (FAILED(hr)) return hr;
            // A success code other than S_OK, or no object, means the opener found nothing at the
            // path.
            if (hr != S_OK || !found) return report_failure(not_found, "cannot open " + *text);
            // Fails with E_NOINTERFACE when the opened object is not a workspace; *opened stays
            // null.
            return found->QueryInterface(winc::iid_of<stelmar::workspace>(), reinterpret_cast<void**>(opened));
        });
    }
};

} // namespace
} // namespace host

namespace plexcore {

// Exported class factories, one instantiation for each factory_kind.
HRESULT create_file_gdb_workspace_factory(REFIID riid, void** object)
{
    return host::workspace_factory_object<host::factory_kind::file_gdb>::create_instance(riid, object);
}

HRESULT create_sqlite_workspace_factory(REFIID riid, void** object)
{
    return host::workspace_factory_object<host::factory_kind::sqlite>::create_instance(riid, object);
}

} // namespace plexcore
