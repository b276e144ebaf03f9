// What PROJ's database knows beyond GDAL's EPSG import: the authorities it
// holds, the coordinate reference systems of each by code, and their names.
#pragma once

#include "winc/types.h"

#include <optional>
#include <string>
#include <vector>

namespace plexcore {

struct crs_identity {
    std::string authority;
    LONG code = 0;
    std::string name; // the system's own name, also when found by an alias
};

// A code text of an authority as a factory code: decimal digits only, of a
// value from 1 to the largest 32-bit one; anything else has none.
std::optional<LONG> positive_code(const char* text);

// The authorities of the database, EPSG first and then in the database's
// order: the order in which a bare factory code is looked up.
const std::vector<std::string>& crs_authorities();

// The authority a bare factory code belongs to: the first authority of
// crs_authorities() that has a coordinate reference system of that code.
std::optional<std::string> authority_of_code(LONG code);

// WKT 2 of the coordinate reference system `authority`:`code`, if the
// database has one.
std::optional<std::string> crs_wkt_from_database(const std::string& authority, LONG code);

// A coordinate reference system whose name, or one of whose aliases, is
// exactly `name` (ASCII case aside) and whose code authority_of_code maps
// back to its own authority. Among several: current before deprecated, EPSG
// before the others, then in the database's order.
std::optional<crs_identity> find_crs_by_name(const std::string& name);

} // namespace plexcore
