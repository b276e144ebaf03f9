// What tables and feature classes share: one OGR layer of a shared store
// behind the dataset, table and metadata roles. Derived classes add their
// own roles and name their dataset type.
#pragma once

#include "datasets/layer_dataset.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/dataset.h"
#include "stelmar/property_set.h"
#include "stelmar/row_count.h"
#include "stelmar/table.h"

namespace host {

// The base of Plexcore's table and feature-class COM objects. Every role forwards to the layer_*
// helpers on the same layer_ref, and calls that reach the layer are wrapped in guarded, because
// those helpers throw for a deleted layer.
template <class Derived, class... Roles>
class layer_object : public com_object<Derived, stelmar::dataset, stelmar::table, stelmar::row_count, stelmar::metadata, Roles...>,
                     public ogr_table {
    using base = com_object<Derived, stelmar::dataset, stelmar::table, stelmar::row_count, stelmar::metadata, Roles...>;

public:
    // The object's layer_ref, through which ogr_table_of callers reach the layer.
    const layer_ref& source() const override { return ref_; }

    // The metadata role exists only where the store keeps metadata.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // The metadata role is hidden when the layer has no metadata, including when the layer is
        // gone; every other interface follows the base rules.
        if (riid == winc::iid_of<stelmar::metadata>() && !layer_has_metadata(ref_)) {
            if (object != nullptr) *object = nullptr;
            return E_NOINTERFACE;
        }
        return base::QueryInterface(riid, object);
    }

    // dataset
    HRESULT get_type(LONG* type) override { return put_long(Derived::dataset_type, type); }
    // The stored name is used, so this answers even after the layer is deleted.
    HRESULT get_name(BSTR* name) override { return put_utf8(ref_.name, name); }
    HRESULT get_can_delete(VARIANT_BOOL* can_delete) override
    {
        return guarded([&] { return layer_can_delete(ref_, can_delete); });
    }
    HRESULT delete_dataset() override { return guarded([&] { return layer_delete(ref_); }); }
    HRESULT get_property_set(stelmar::property_set** properties) override
    {
        // Always an empty set, whatever the layer holds.
        return empty_properties(properties);
    }

    // table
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

    // row count
    HRESULT get_row_count(LONG* count) override
    {
        return guarded([&] { return layer_row_count(ref_, count); });
    }

    // metadata
    HRESULT get_metadata(stelmar::property_set** items) override
    {
        return guarded([&] { return layer_metadata(ref_, items); });
    }

protected:
    // Protected, so only the derived table or feature-class class creates one, with the layer_ref
    // that every method shares.
    explicit layer_object(layer_ref ref) : ref_(std::move(ref)) {}

    layer_ref ref_;
};

} // namespace host
