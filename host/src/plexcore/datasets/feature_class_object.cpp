// Layers with geometry: feature classes, at the top of a store or inside a
// feature dataset.
#include "datasets/layer_object.h"

#include "datasets/feature_dataset_object.h"
#include "datasets/field_types.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/dataset.h"
#include "stelmar/feature_class.h"
#include "stelmar/feature_dataset.h"
#include "stelmar/table.h"

#include <ogrsf_frmts.h>

namespace host {

// A layer_object that adds geometry: spatial reference, extent, shape type, shape field name and
// owning feature dataset, each read through ref_ inside guarded.
class feature_class_object final
    : public layer_object<feature_class_object, stelmar::geodataset, stelmar::feature_class> {
public:
    static constexpr LONG dataset_type = stelmar::dataset_type::feature_class;

    explicit feature_class_object(layer_ref ref) : layer_object(std::move(ref)) {}

    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        return guarded([&] { return layer_spatial_reference(ref_, reference); });
    }
    HRESULT get_extent(stelmar::envelope** extent) override
    {
        return guarded([&] { return layer_extent(ref_, extent); });
    }

    HRESULT get_shape_type(LONG* type) override
    {
        if (type == nullptr) return E_POINTER;
        return guarded([&] { return put_long(geometry_type_code(ref_.layer().GetGeomType()), type); });
    }

    HRESULT get_shape_field_name(BSTR* name) override
    {
        if (name == nullptr) return E_POINTER;
        return guarded([&] {
            const char* column = ref_.layer().GetGeometryColumn();
            // A layer whose geometry column is null or has an empty name reports
            // default_shape_name.
            return put_utf8(column && *column ? column : default_shape_name, name);
        });
    }

    HRESULT get_feature_dataset(stelmar::feature_dataset** owner) override
    {
        if (owner == nullptr) return E_POINTER;
        *owner = nullptr;
        return guarded([&] {
            const auto name = ref_.store->feature_dataset_of(ref_.name);
            // A feature class at the top of the store has no feature dataset, so the caller gets
            // S_FALSE and null.
            if (!name) return S_FALSE;
            return open_feature_dataset(ref_.store, *name, winc::iid_of<stelmar::feature_dataset>(),
                                        reinterpret_cast<void**>(owner));
        });
    }

};

ogr_table* ogr_table_of(IUnknown* object)
{
    // The result is null when the object is not an ogr_table.
    return dynamic_cast<ogr_table*>(object);
}

HRESULT open_layer_dataset(std::shared_ptr<store_handle> store, const std::string& layer, REFIID riid,
                           void** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return guarded([&] {
        layer_ref ref{std::move(store), layer};
        OGRLayer& found = ref.layer();
        // The name is reset to the one the found layer reports, so later lookups through this
        // reference use the layer's own name.
        ref.name = found.GetName();
        // A layer with any geometry field opens as a feature class; a layer with none opens as a
        // table.
        if (found.GetLayerDefn()->GetGeomFieldCount() > 0)
            return feature_class_object::create_instance(riid, out, std::move(ref));
        return open_table_object(std::move(ref), riid, out);
    });
}

} // namespace host
