/*
 * Implements the row buffer COM object. Each buffer reads its layer's field records once and keeps
 * one OGR feature, which put_value and put_shape fill field by field. put_value dispatches on each
 * record's source: writes to the object id are ignored, geometry goes through place to the host
 * put_shape overloads, and attributes go to put_attribute. put_guarded turns std::invalid_argument
 * from those paths into E_INVALIDARG reports. Insert cursors reach the feature and its layer
 * through the row_source side, found with row_source_of.
 */
#include "writing/row_buffer_object.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "geometry/core_access.h"
#include "geometry/geometry_core.h"
#include "writing/value_conversion.h"

#include "stelmar/geometry.h"

#include <ogrsf_frmts.h>

#include <stdexcept>

namespace host {
namespace {

struct feature_deleter {
    void operator()(OGRFeature* feature) const { OGRFeature::DestroyFeature(feature); }
};

class row_buffer_object final
    : public com_object<row_buffer_object, stelmar::row_buffer, stelmar::feature_buffer>,
      public row_source {
public:
    explicit row_buffer_object(const layer_ref& ref)
        : ref_(ref), records_(read_field_records(*ref.store, ref.layer())),
          feature_(new OGRFeature(ref.layer().GetLayerDefn()))
    {
        // Remembers the geometry field's index. With several geometry fields the last one wins;
        // with none, shape_ stays npos and the buffer hides feature_buffer.
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (records_[i].source == field_source::geometry) shape_ = i;
    }

    // Only rows of feature classes have a shape.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // A row of a table answers E_NOINTERFACE for feature_buffer and clears the out pointer as
        // COM requires.
        if (riid == winc::iid_of<stelmar::feature_buffer>() && shape_ == npos) {
            if (object != nullptr) *object = nullptr;
            return E_NOINTERFACE;
        }
        return com_object::QueryInterface(riid, object);
    }

    const layer_ref& source() const override { return ref_; }
    OGRFeature& feature() override { return *feature_; }

    HRESULT get_fields(stelmar::fields** collection) override
    {
        if (collection == nullptr) return E_POINTER;
        *collection = nullptr;
        return guarded([&] { return make_fields(records_, collection); });
    }

    HRESULT put_value(LONG index, VARIANT value) override
    {
        // The index is checked before records_ is indexed. With 3 records, both 3 and -1 are
        // refused.
        if (index < 0 || std::size_t(index) >= records_.size())
            return index_outside("field", index, records_.size());
        return put_guarded([&]() -> HRESULT {
            const field_record& record = records_[std::size_t(index)];
            switch (record.source) {
            // The object id field is never written; S_FALSE tells the caller that the value was
            // ignored.
            case field_source::oid: return S_FALSE;
            case field_source::geometry: return put_geometry_value(value);
            case field_source::attribute: put_attribute(*feature_, record, value); return S_OK;
            }
            return S_OK;
        });
    }

    HRESULT put_shape(stelmar::geometry* shape) override
    {
        return put_guarded([&] {
            place(shape);
            return S_OK;
        });
    }

private:
    static constexpr std::size_t npos = std::size_t(-1);

    HRESULT put_geometry_value(const VARIANT& value)
    {
        // An empty or null variant clears the feature's geometry.
        if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
            host::put_shape(*feature_, records_[shape_], nullptr);
            return S_OK;
        }
        if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH)
            throw std::invalid_argument("the geometry field takes a geometry object");
        CComQIPtr<stelmar::geometry> shape(value.punkVal);
        // A null object passes on to place, which treats it as no geometry. A non-null object must
        // answer the geometry interface.
        if (value.punkVal != nullptr && !shape) throw std::invalid_argument("the object is not a geometry");
        place(shape);
        return S_OK;
    }

    void place(stelmar::geometry* shape)
    {
        if (shape == nullptr) {
            host::put_shape(*feature_, records_[shape_], nullptr);
            return;
        }
        // Only geometries built by the host carry a core; any other object is refused as
        // invalid_argument.
        const geometry_core* core = core_of(shape);
        if (core == nullptr) throw std::invalid_argument("the shape is not a geometry of the host");
        host::put_shape(*feature_, records_[shape_], *core);
    }

    // Only std::invalid_argument, thrown by value conversion and shape checks, becomes
    // E_INVALIDARG with its message; guarded handles every other exception.
    template <class Body> HRESULT put_guarded(Body&& body) noexcept
    {
        return guarded([&]() -> HRESULT {
            try {
                return body();
            } catch (const std::invalid_argument& e) {
                return report_failure(E_INVALIDARG, e.what());
            }
        });
    }

    layer_ref ref_;
    std::vector<field_record> records_;
    // One feature is reused for every row. The deleter destroys it through
    // OGRFeature::DestroyFeature, the counterpart of OGR's allocation.
    std::unique_ptr<OGRFeature, feature_deleter> feature_;
    // npos marks a layer without a geometry field.
    std::size_t shape_ = npos;
};

} // namespace

row_source* row_source_of(stelmar::row_buffer* buffer)
{
    // Null for any row buffer whose object is not a row_source.
    return dynamic_cast<row_source*>(buffer);
}

HRESULT make_row_buffer(const layer_ref& ref, stelmar::row_buffer** out)
{
    // ref goes on to the constructor, which reads the layer's field records and makes the feature.
    return row_buffer_object::create_instance(winc::iid_of<stelmar::row_buffer>(), reinterpret_cast<void**>(out),
                                              ref);
}

} // namespace host
