// Making, sharing and releasing the handles of R objects.
#include "handles/native_handle.h"
#include "entry/routines.h"

#include <utility>

namespace tess::r {

namespace {

// A new handle for object sharing share, or R NULL when object cannot carry
// one. The share is copied before object's old `.ptr` is replaced, so a
// source that is object itself still counts.
SEXP attach_sharing(SEXP object, handle_class cls, const dataset_share& share)
{
    dataset_share copy = share;
    object_wrapper* wrapper = nullptr;
    SEXP handle = attach_object_wrapper(object, cls, &wrapper);
    if (wrapper)
        wrapper->dataset = std::move(copy);
    return handle;
}

SEXP create_from(SEXP object, SEXP source, handle_class cls)
{
    object_wrapper* from = dataset_wrapper_of(source);
    if (!from)
        return R_NilValue;
    return attach_sharing(object, cls, from->dataset);
}

// A raster source gives the dataset its last commit returned (empty when it
// was never committed); any other source is shared as a dataset.
SEXP create_from_raster_or_dataset(SEXP object, SEXP source, handle_class cls)
{
    if (is_raster_handle(handle_of(source))) {
        raster_wrapper* from = raster_wrapper_of(source);
        if (!from)
            return R_NilValue;
        return attach_sharing(object, cls, from->committed);
    }
    return create_from(object, source, cls);
}

} // namespace

namespace routines {

SEXP dataset_create(SEXP object) { return attach_object_wrapper(object, handle_class::dataset, nullptr); }

SEXP table_create_from(SEXP object, SEXP source) { return create_from(object, source, handle_class::table); }

SEXP feature_class_create_from(SEXP object, SEXP source)
{
    return create_from(object, source, handle_class::feature_class);
}

SEXP container_create_from(SEXP object, SEXP source)
{
    return create_from(object, source, handle_class::container);
}

SEXP raster_dataset_create_from(SEXP object, SEXP source)
{
    return create_from_raster_or_dataset(object, source, handle_class::raster_dataset);
}

SEXP raster_mosaic_dataset_create_from(SEXP object, SEXP source)
{
    return create_from_raster_or_dataset(object, source, handle_class::raster_mosaic_dataset);
}

SEXP object_release_internals(SEXP object)
{
    if (!has_handle(object))
        return R_NilValue;
    finalize_handle(handle_of(object));
    store_handle(object, R_NilValue);
    return R_NilValue;
}

} // namespace routines

} // namespace tess::r
