// Projecting in place. Selections project every row into one output
// reference, and PROJ takes far longer to set up a transformation than to
// apply it, so each thread keeps the last one it made. The cache holds
// references to both host references: an address seen again is then surely
// the same reference, not a new one that took a freed one's place.
#include "geometry/geometry_operations.h"
#include "geometry/guarded_call.h"
#include "spatial_reference/quiet_gdal_errors.h"
#include "spatial_reference/spatial_reference_object.h"

#include <ogr_geometry.h>
#include <ogr_spatialref.h>

namespace host {
namespace {

struct transformation_cache {
    CComPtr<stelmar::spatial_reference> from, to;
    std::unique_ptr<OGRCoordinateTransformation> transformation;
};

thread_local transformation_cache last;

OGRCoordinateTransformation* transformation(stelmar::spatial_reference* from, stelmar::spatial_reference* to)
{
    if (last.transformation && last.from.p == from && last.to.p == to) return last.transformation.get();
    std::unique_ptr<OGRCoordinateTransformation> made(
        OGRCreateCoordinateTransformation(ogr_spatial_reference(from), ogr_spatial_reference(to)));
    if (made == nullptr) return nullptr;
    last.transformation = std::move(made);
    last.from = from;
    last.to = to;
    return last.transformation.get();
}

} // namespace

HRESULT project_geometry(geometry_core& g, stelmar::spatial_reference* output)
{
    if (output == nullptr) return E_POINTER;
    return guarded_call([&]() -> HRESULT {
        stelmar::spatial_reference* own = g.reference();
        // Without two stated systems there is nothing to transform between:
        // the coordinates are taken to be in the output reference already.
        if (own == nullptr || own == output || g.is_empty() || ogr_spatial_reference(own) == nullptr ||
            ogr_spatial_reference(output) == nullptr) {
            g.set_reference(output);
            return S_OK;
        }
        plexcore::quiet_gdal_errors quiet;
        OGRCoordinateTransformation* ct = transformation(own, output);
        if (ct == nullptr)
            return report_failure(E_FAIL, quiet.message_or("no transformation between the two spatial references"));
        std::unique_ptr<OGRGeometry> moved(g.shape().clone());
        if (moved->transform(ct) != OGRERR_NONE)
            return report_failure(E_FAIL, quiet.message_or("the coordinates could not be transformed"));
        // transform() leaves the target on the OGR geometry; the host
        // geometry keeps its reference itself.
        moved->assignSpatialReference(nullptr);
        g.replace(std::move(moved));
        g.set_reference(output);
        return S_OK;
    });
}

} // namespace host
