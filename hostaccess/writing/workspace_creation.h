// Making a missing container (a file geodatabase, a GeoPackage or SQLite
// file) in its folder through the host's workspace factories.
#pragma once

#include "wide_string.h"

#include "stelmar/property_set.h"
#include "winc/guid.h"

namespace tess {

// Creates the container in its parent folder with the factory of that class;
// the name is the container's last element, without its extension when
// drop_extension. A missing or read-only parent folder (or one the file
// system will not tell about) writes the reason to the error channel and
// gives false; a factory that cannot be made gives false without a text; the
// factory's own failure leaves the host's text. True exactly when the
// factory's create gives S_OK.
bool create_workspace(const wide_string& container, REFCLSID factory_class, bool drop_extension,
                      stelmar::property_set* properties);

// A ".gdb" folder: the file-geodatabase factory, named without ".gdb".
bool create_file_gdb(const wide_string& container);
// A ".gpkg" or ".sqlite" file: the SQLite factory, asked for a GeoPackage
// 1.2 in both cases, named with its extension.
bool create_geopackage(const wide_string& container);

} // namespace tess
