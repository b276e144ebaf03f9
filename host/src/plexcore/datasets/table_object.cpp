// Layers without geometry: standalone tables.
#include "datasets/layer_dataset.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/dataset.h"
#include "stelmar/table.h"

#include <ogrsf_frmts.h>

namespace host {

class table_object final
    : public com_object<table_object, stelmar::dataset, stelmar::table, stelmar::metadata>,
      public ogr_table {
public:
    explicit table_object(layer_ref ref) : ref_(std::move(ref)) {}

    const layer_ref& source() const override { return ref_; }

    // The metadata role exists only where the store keeps metadata.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (riid == winc::iid_of<stelmar::metadata>() && !layer_has_metadata(ref_)) {
            if (object != nullptr) *object = nullptr;
            return E_NOINTERFACE;
        }
        return com_object::QueryInterface(riid, object);
    }

    HRESULT get_type(LONG* type) override { return put_long(stelmar::dataset_type::table, type); }
    HRESULT get_name(BSTR* name) override { return put_utf8(ref_.name, name); }
    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        return guarded([&] { return layer_can_delete(ref_, can_delete); });
    }
    HRESULT delete_dataset() override { return guarded([&] { return layer_delete(ref_); }); }
    HRESULT get_property_set(stelmar::property_set** properties) override
    {
        return empty_properties(properties);
    }

    HRESULT get_fields(stelmar::fields** collection) override
    {
        return guarded([&] { return layer_fields(ref_, collection); });
    }
    HRESULT search(stelmar::query_filter* filter, VARIANT_BOOL recycling, stelmar::cursor** rows) override
    {
        return guarded([&] { return layer_search(ref_, filter, recycling, rows); });
    }
    HRESULT select(stelmar::query_filter* filter, LONG kind, LONG option, IUnknown* workspace,
                   stelmar::selection_set** selection) override
    {
        return guarded([&] { return layer_select(ref_, filter, kind, option, workspace, selection); });
    }
    HRESULT insert(VARIANT_BOOL buffered, stelmar::insert_cursor** rows) override
    {
        return guarded([&] { return layer_insert(ref_, buffered, rows); });
    }
    HRESULT create_row_buffer(stelmar::row_buffer** buffer) override
    {
        return guarded([&] { return layer_create_row_buffer(ref_, buffer); });
    }

    HRESULT get_metadata(stelmar::property_set** items) override
    {
        return guarded([&] { return layer_metadata(ref_, items); });
    }

private:
    layer_ref ref_;
};

HRESULT open_table_object(layer_ref ref, REFIID riid, void** out)
{
    return table_object::create_instance(riid, out, std::move(ref));
}

} // namespace host
