/*
 * Describes a feature class's geometry as a named list: the shape type name, then hasZ and hasM,
 * then the spatial-reference entries merged after them. flags_of_shape_field walks from the
 * feature class to its table, fields, shape field and geometry definition. Any missing link leaves
 * both flags false.
 */
#include "datasets/dataset_description.h"

#include "datasets/geometry_type_names.h"
#include "lists/named_list.h"
#include "lists/variant_results.h"
#include "spatial_reference/spatial_reference.h"
#include "lists/variant_helpers.h"

#include "stelmar/dataset.h"
#include "stelmar/feature_class.h"
#include "stelmar/fields.h"
#include "stelmar/spatial_reference.h"
#include "stelmar/table.h"

namespace tess {
namespace {

struct shape_flags {
    bool has_z = false;
    bool has_m = false;
};

// From the geometry definition of the shape field; both false when the field
// or its definition is missing.
shape_flags flags_of_shape_field(stelmar::feature_class* feature_class)
{
    CComBSTR shape_field;
    feature_class->get_shape_field_name(&shape_field);
    CComQIPtr<stelmar::table> table(feature_class);
    if (!table) return {};
    CComPtr<stelmar::fields> fields;
    table->get_fields(&fields);
    if (!fields) return {};
    // Starting at -1 means a lookup that fails without writing the index still counts as not
    // found.
    LONG index = -1;
    fields->find_field(shape_field, &index);
    if (index < 0) return {};
    CComPtr<stelmar::field> field;
    fields->get_field(index, &field);
    if (!field) return {};
    CComPtr<stelmar::geometry_def> definition;
    field->get_geometry_def(&definition);
    if (!definition) return {};
    return {host_flag(definition.p, &stelmar::geometry_def::get_has_z),
            host_flag(definition.p, &stelmar::geometry_def::get_has_m)};
}

// VT_NULL when the class does not answer the geodataset interface; otherwise whatever
// spatial_reference_to_list makes of the reference, which may be null.
VARIANT spatial_reference_list_of(stelmar::feature_class* feature_class)
{
    CComQIPtr<stelmar::geodataset> geodataset(feature_class);
    if (!geodataset) return null_variant();
    CComPtr<stelmar::spatial_reference> reference;
    geodataset->get_spatial_reference(&reference);
    return spatial_reference_to_list(reference);
}

} // namespace

VARIANT describe_shape(stelmar::feature_class* feature_class)
{
    if (!feature_class) return null_variant();
    LONG type = 0;
    // type stays 0 if the getter fails, and code 0 names "Null".
    feature_class->get_shape_type(&type);
    const shape_flags flags = flags_of_shape_field(feature_class);

    named_list_builder builder;
    // The temporary std::string lives until the end of the full expression, so the c_str pointer
    // is valid for the whole call.
    list_add_type(builder, geometry_type_name(type).c_str());
    list_add_bool(builder, u"hasZ", flags.has_z);
    list_add_bool(builder, u"hasM", flags.has_m);
    CComVariant list;
    // The CComVariants own both parts and clear them when they go out of scope, including on a
    // throw.
    hold(list, detach_and_pack(builder));
    // Without a spatial reference the list ends after hasM.
    CComVariant reference;
    hold(reference, spatial_reference_list_of(feature_class));
    return merge_named_lists(list, reference);
}

} // namespace tess
