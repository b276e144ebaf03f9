// source_role: which datasets the host says the raster reads. A host raster
// that cannot tell reads nothing the library could name.
#include "entry/boundary.h"
#include "raster/host_raster_object.h"

#include "stelmar/raster.h"

namespace tess {

raster_source_role host_raster_object::source_role(const wide_string& path) noexcept
{
    return guarded(raster_source_role::none, [&] {
        CComQIPtr<stelmar::raster_sources> sources(raster.p);
        if (!sources) return raster_source_role::none;
        LONG role = stelmar::source_role::none;
        CComBSTR text(static_cast<int>(path.size()), path.c_str());
        if (FAILED(sources->get_source_role(text, &role))) return raster_source_role::none;
        switch (role) {
        case stelmar::source_role::own_source: return raster_source_role::own_source;
        case stelmar::source_role::mosaic_member: return raster_source_role::mosaic_member;
        default: return raster_source_role::none;
        }
    });
}

} // namespace tess
