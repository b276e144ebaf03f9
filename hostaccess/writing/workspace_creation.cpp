/*
 * Makes a missing container through a host workspace factory. First it checks that the parent
 * folder exists, can be reached and is writable, and it writes a reason to the error channel for
 * each check that fails.
 */
#include "writing/workspace_creation.h"

#include "entry/error_channel.h"
#include "writing/is_read_only.h"
#include "writing/path_presence.h"
#include "writing/target_path.h"

#include "stelmar/class_ids.h"
#include "stelmar/names.h"
#include "stelmar/workspace_factory.h"
#include "winc/atl.h"

namespace tess {

bool create_workspace(const wide_string& container, REFCLSID factory_class, bool drop_extension,
                      stelmar::property_set* properties)
{
    CComPtr<stelmar::workspace_factory> factory;
    // A factory class that cannot be made fails before the folder is looked at, and leaves no text
    // in the error channel.
    if (FAILED(factory.CoCreateInstance(factory_class)) || !factory) return false;

    const wide_string folder = parent_of(container);
    const path_state found = look_at_path(folder);
    if (found.state == presence::inaccessible) {
        report_inaccessible(folder, found.reason);
        return false;
    }
    if (found.state == presence::missing) {
        set_error_info((u"folder not exists: " + folder).c_str());
        return false;
    }
    if (is_read_only(folder)) {
        set_error_info((u"read-only folder: " + folder).c_str());
        return false;
    }

    CComBSTR folder_text(static_cast<int>(folder.size()), folder.c_str());
    // "C:/d/a.gdb" gives folder "C:/d" and name "a" when drop_extension is set, and "a.gdb"
    // otherwise.
    const wide_string name = last_element_of(container, drop_extension);
    CComBSTR name_text(static_cast<int>(name.size()), name.c_str());
    CComPtr<stelmar::workspace_name> made;
    // Only S_OK counts, so any other success code from the factory still gives false. The
    // workspace name it makes is not kept.
    return factory->create(folder_text, name_text, properties, 0, &made) == S_OK;
}

bool create_file_gdb(const wide_string& container)
{
    return create_workspace(container, stelmar::clsid::file_gdb_workspace_factory, true, nullptr);
}

bool create_geopackage(const wide_string& container)
{
    CComPtr<stelmar::property_set> properties;
    if (FAILED(properties.CoCreateInstance(stelmar::clsid::property_set)) || !properties) return false;
    // A ".sqlite" container is asked for the same GeoPackage 1.2 as a ".gpkg".
    CComVariant yes(true);
    // The property call's result is not checked; creation goes on to the factory either way.
    properties->set_property(CComBSTR(u"IS_GEOPACKAGE_1.2"), yes);
    return create_workspace(container, stelmar::clsid::sqlite_workspace_factory, false, properties);
}

} // namespace tess
