// GeoPackages store "no spatial reference" as one of two placeholder
// entries; the host reports none for them.
#pragma once

#include <ogr_spatialref.h>

#include <cstring>

namespace host {

inline const OGRSpatialReference* defined_srs(const OGRSpatialReference* srs)
{
    if (srs == nullptr || srs->IsEmpty()) return nullptr;
    const char* name = srs->GetName();
    if (srs->GetAuthorityName(nullptr) == nullptr && name != nullptr &&
        (std::strcmp(name, "Undefined geographic SRS") == 0 || std::strcmp(name, "Undefined Cartesian SRS") == 0))
        return nullptr;
    return srs;
}

} // namespace host
