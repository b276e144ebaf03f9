// GDAL's side of a host reference: building the OGR reference for a factory
// code, finding the factory code of an OGR reference, and its text.
#pragma once

#include "winc/types.h"

#include <ogr_spatialref.h>

#include <memory>
#include <string>

namespace plexcore {

// Every reference of the host keeps longitude (easting) first, whatever the
// authority's axis order; GDAL's default would follow the authority.
std::unique_ptr<OGRSpatialReference> new_ogr_reference();

// The reference of `code` (EPSG first, then the other authorities of PROJ's
// database), or null with GDAL's or the host's reason in `error`.
std::unique_ptr<OGRSpatialReference> ogr_reference_from_code(LONG code, std::string& error);

// The reference of a WKT text (OGC WKT 1 or 2, or the host's dialect), or
// null with the reason in `error`.
std::unique_ptr<OGRSpatialReference> ogr_reference_from_wkt(const std::string& wkt, std::string& error);

// The factory code that gives this reference back: its own authority code
// when the bare code leads to that authority, else the code of the system
// PROJ finds equivalent (the best rated, EPSG first); 0 when neither.
LONG factory_code_of(const OGRSpatialReference& srs);

// The text the host exports: WKT 1 in the host's dialect (GDAL's ESRI form,
// one line) for every reference that has one; OGC WKT 1 for the few that
// have none (geocentric systems), and WKT 2 for what WKT 1 cannot express.
// Empty only for an empty reference.
std::string host_wkt(const OGRSpatialReference& srs);

} // namespace plexcore
