#include "spatial_reference/conversion_caches.h"

namespace tess {
namespace {

// Made empty when the library loads and destroyed when it unloads.
conversion_cache wkt_to_proj4;
conversion_cache proj4_to_wkt;

} // namespace

conversion_cache& wkt_to_proj4_cache() { return wkt_to_proj4; }
conversion_cache& proj4_to_wkt_cache() { return proj4_to_wkt; }

void remember_conversion(const std::string& proj4, const std::string& wkt)
{
    proj4_to_wkt.insert_or_assign(proj4, wkt);
    wkt_to_proj4.insert_or_assign(wkt, proj4);
}

} // namespace tess
