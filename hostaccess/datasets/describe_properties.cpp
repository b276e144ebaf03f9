#include "datasets/dataset_description.h"

#include "lists/named_list.h"
#include "lists/variant_results.h"
#include "raster/raster_description.h"

#include "stelmar/dataset.h"
#include "stelmar/property_set.h"
#include "stelmar/raster_dataset.h"

#include <array>

namespace tess {
namespace {

// A one-dimensional array of that element type.
bool is_vector_of(SAFEARRAY* array, VARTYPE expected)
{
    VARTYPE vt = VT_EMPTY;
    return array && SafeArrayGetDim(array) == 1 && SUCCEEDED(SafeArrayGetVartype(array, &vt)) && vt == expected;
}

// The entries of the dataset's own property set start the builder.
void start_with_own_properties(stelmar::dataset* dataset, named_list_builder& builder)
{
    CComPtr<stelmar::property_set> properties;
    dataset->get_property_set(&properties);
    CComVariant list;
    hold(list, property_set_to_list(properties));
    if (list.vt == VT_NULL) return;
    const named_list_arrays arrays = unpack_named_list(list);
    // Every later entry goes into both arrays, so they must be of one length.
    if (!is_vector_of(arrays.names, VT_BSTR) || !is_vector_of(arrays.values, VT_VARIANT) ||
        array_length(arrays.values) != array_length(arrays.names))
        AtlThrow(E_INVALIDARG);
    // The builder takes both arrays over; the list keeps only its outer array.
    if (FAILED(builder.names.Attach(arrays.names))) AtlThrow(E_INVALIDARG);
    VARIANT* outer = static_cast<VARIANT*>(list.parray->pvData);
    outer[0].vt = VT_EMPTY;
    if (FAILED(builder.values.Attach(arrays.values))) AtlThrow(E_INVALIDARG);
    outer[1].vt = VT_EMPTY;
}

void add_gdb_version(stelmar::dataset* dataset, named_list_builder& builder)
{
    CComQIPtr<stelmar::gdb_release> release(dataset);
    if (!release) return;
    LONG major = 0;
    LONG minor = 0;
    release->get_major_version(&major);
    release->get_minor_version(&minor);
    static constexpr std::array<const char16_t*, 2> keys = {u"major", u"minor"};
    const std::array<int32_t, 2> numbers = {major, minor};
    CComVariant version;
    hold(version, make_int_list(keys, numbers));
    list_add_gdb_version(builder, &version);
}

} // namespace

VARIANT describe_properties(stelmar::dataset* dataset)
{
    if (!dataset) return null_variant();
    named_list_builder builder;
    start_with_own_properties(dataset, builder);
    add_gdb_version(dataset, builder);
    CComQIPtr<stelmar::raster_dataset> raster(dataset);
    if (!raster) return detach_and_pack(builder);
    // A list without entries carries no arrays to merge into.
    if (builder.names.m_psa == nullptr) return describe_raster_dataset(raster);
    CComVariant own;
    hold(own, detach_and_pack(builder));
    CComVariant raster_part;
    hold(raster_part, describe_raster_dataset(raster));
    return merge_named_lists(own, raster_part);
}

} // namespace tess
