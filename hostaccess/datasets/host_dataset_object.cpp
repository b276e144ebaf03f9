/*
 * Implements host_dataset_object. It keeps the object a lookup found and the dataset interface
 * behind it, which dataset_behind picks once at construction. Each operation queries that dataset
 * for the interface it needs and hands off to the describe functions. Every operation runs inside
 * guarded, so an exception becomes the given default and never leaves a noexcept method. children
 * works from the found object itself, and select passes the whole object on to select_rows.
 */
#include "datasets/host_dataset_object.h"

#include "entry/boundary.h"
#include "datasets/dataset_description.h"
#include "datasets/dataset_type_names.h"
#include "datasets/layer_data.h"
#include "selection/select_rows.h"
#include "spatial_reference/spatial_reference.h"
#include "lists/variant_results.h"

#include "stelmar/dataset.h"
#include "stelmar/envelope.h"
#include "stelmar/feature_class.h"
#include "stelmar/mosaic_dataset.h"
#include "stelmar/property_set.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/spatial_reference.h"
#include "stelmar/table.h"

#include <memory>

namespace tess {
namespace {

// The dataset interface of the data behind what a lookup found: the raster
// dataset of a raster or image layer, the feature class that it is or that a
// feature layer shows, a table, or the object itself.
CComPtr<stelmar::dataset> dataset_behind(IUnknown* opened)
{
    // The order matters. A raster or image layer is tried first, then a feature layer or feature
    // class, then a plain table, so a layer yields its data rather than itself.
    CComPtr<stelmar::raster_dataset> raster;
    if (layer_raster(opened, raster)) return CComQIPtr<stelmar::dataset>(raster.p);
    CComPtr<stelmar::feature_class> feature_class;
    if (layer_table(opened, std::addressof(feature_class))) {
        CComQIPtr<stelmar::table> table(feature_class.p);
        return CComQIPtr<stelmar::dataset>(table.p);
    }
    if (CComQIPtr<stelmar::table> table{opened}) return CComQIPtr<stelmar::dataset>(table.p);
    // Asked for, not assumed: what does not answer the dataset interface
    // holds no dataset, and every operation then gives its empty result.
    return CComQIPtr<stelmar::dataset>(opened);
}

// A mosaic dataset stands for its catalog in the shape and field questions.
CComPtr<stelmar::feature_class> catalog_of(stelmar::mosaic_dataset* mosaic)
{
    CComPtr<stelmar::feature_class> catalog;
    // Stays null when the mosaic gives no catalog, and the describe calls then return VT_NULL.
    mosaic->get_catalog(&catalog);
    return catalog;
}

} // namespace

// dataset_ may come out null. opened_ is kept for list_children and select_rows.
host_dataset_object::host_dataset_object(IUnknown* opened) : opened_(opened), dataset_(dataset_behind(opened)) {}

// Releases both references. Bit 0 of flags asks the object to delete itself, which is the only way
// this code reaches the private destructor.
void host_dataset_object::destroy(unsigned flags) noexcept
{
    dataset_.Release();
    opened_.Release();
    if (flags & 1u) delete this;
}

const char* host_dataset_object::type_name() noexcept
{
    // Gives null, not "<ERROR>", when no dataset was found, because dataset_type_name_of returns
    // null for null.
    return guarded<const char*>(nullptr, [&] { return dataset_type_name_of(dataset_); });
}

bool host_dataset_object::is_table() noexcept
{
    // True only when dataset_ answers the table interface. A null dataset, a failed query or a
    // throw gives false.
    return guarded(false, [&] { return dataset_ && CComQIPtr<stelmar::table>(dataset_.p); });
}

bool host_dataset_object::is_feature_class() noexcept
{
    return guarded(false, [&] { return dataset_ && CComQIPtr<stelmar::feature_class>(dataset_.p); });
}

VARIANT host_dataset_object::props() noexcept
{
    return guarded(null_variant(), [&] { return describe_properties(dataset_); });
}

VARIANT host_dataset_object::metadata() noexcept
{
    return guarded(null_variant(), [&] {
        // Only datasets that answer the metadata interface have metadata; others give VT_NULL.
        CComQIPtr<stelmar::metadata> metadata(dataset_.p);
        if (!metadata) return null_variant();
        CComPtr<stelmar::property_set> items;
        metadata->get_metadata(&items);
        return property_set_to_list(items);
    });
}

VARIANT host_dataset_object::shape_info() noexcept
{
    return guarded(null_variant(), [&] {
        CComQIPtr<stelmar::feature_class> feature_class(dataset_.p);
        if (!feature_class) {
            // A mosaic without a catalog leaves feature_class null, and describe_shape then
            // returns VT_NULL.
            if (CComQIPtr<stelmar::mosaic_dataset> mosaic{dataset_.p}) feature_class.Attach(catalog_of(mosaic).Detach());
        }
        return describe_shape(feature_class);
    });
}

VARIANT host_dataset_object::sr() noexcept
{
    return guarded(null_variant(), [&] {
        CComQIPtr<stelmar::geodataset> geodataset(dataset_.p);
        if (!geodataset) return null_variant();
        CComPtr<stelmar::spatial_reference> reference;
        geodataset->get_spatial_reference(&reference);
        return spatial_reference_to_list(reference);
    });
}

VARIANT host_dataset_object::extent() noexcept
{
    return guarded(null_variant(), [&] {
        // An envelope is used as it is; otherwise a geodataset's extent is used. With neither,
        // extent_to_list(null) gives VT_NULL.
        CComQIPtr<stelmar::envelope> envelope(dataset_.p);
        if (!envelope) {
            if (CComQIPtr<stelmar::geodataset> geodataset{dataset_.p}) {
                CComPtr<stelmar::envelope> extent;
                geodataset->get_extent(&extent);
                envelope = extent.p;
            }
        }
        return extent_to_list(envelope);
    });
}

VARIANT host_dataset_object::fields() noexcept
{
    return guarded(null_variant(), [&] {
        if (CComQIPtr<stelmar::table> table{dataset_.p}) return describe_fields(table, false);
        CComQIPtr<stelmar::mosaic_dataset> mosaic(dataset_.p);
        // Calling with null keeps every branch of the lambda returning the same VARIANT type, and
        // yields VT_NULL.
        if (!mosaic) return describe_fields(nullptr, false);
        // The Raster fields of a catalog are the mosaic's items, not its attributes.
        CComPtr<stelmar::feature_class> catalog = catalog_of(mosaic);
        // This is the only call that passes skip_raster as true.
        return describe_fields(CComQIPtr<stelmar::table>(catalog.p), true);
    });
}

children_list host_dataset_object::children() noexcept
{
    // Uses opened_ rather than dataset_, because the children come from the found object, such as
    // a workspace.
    return guarded(children_list(), [&] { return list_children(opened_); });
}

std::vector<column_record*> host_dataset_object::select(const std::vector<wide_string>& fields,
                                                        const wide_string& where_clause, bool selected,
                                                        const sr_spec& sr, bool densify, int geometry_format) noexcept
{
    return guarded(std::vector<column_record*>(), [&] {
        return select_rows(*this, fields, where_clause, selected, sr, densify, geometry_format);
    });
}

dataset_object* wrap_dataset(IUnknown* object)
{
    if (!object) return nullptr;
    // The caller owns the result and frees it through destroy with bit 0 set.
    return new host_dataset_object(object);
}

stelmar::dataset* dataset_of(dataset_object* object) noexcept
{
    if (!object) return nullptr;
    // The static_cast relies on every dataset_object the library hands out being a
    // host_dataset_object; anything else would be undefined behaviour.
    return static_cast<host_dataset_object*>(object)->dataset();
}

} // namespace tess
