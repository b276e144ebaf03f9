/*
 * Makes the container a target path lies in when it is missing and of a wanted kind, with wrappers
 * for file geodatabases and for GeoPackage or SQLite files.
 */
#include "writing/ensure_container.h"

#include "writing/path_presence.h"
#include "writing/target_path.h"
#include "writing/to_lower_copy.h"
#include "writing/workspace_creation.h"

namespace tess {

bool ensure_container(const wide_string& path, std::initializer_list<std::u16string_view> extensions,
                      container_creator creator)
{
    const wide_string container = parent_of(path);
    const wide_string extension = to_lower_copy(extension_of(container));
    // Example: for "a/b.gpkg/t" the container "a/b.gpkg" matches ".gpkg" and is created only if
    // missing; whatever already exists there passes unchecked.
    for (std::u16string_view wanted : extensions) {
        if (extension != wanted) continue;
        const path_state found = look_at_path(container);
        if (found.state == presence::missing) return creator(container);
        if (found.state == presence::inaccessible) {
            report_inaccessible(container, found.reason);
            return false;
        }
    }
    return true;
}

bool ensure_file_gdb(const wide_string& path) { return ensure_container(path, {u".gdb"}, create_file_gdb); }

bool ensure_geopackage(const wide_string& path)
{
    return ensure_container(path, {u".gpkg", u".sqlite"}, create_geopackage);
}

} // namespace tess
