/*
 * Gives a layer's field records to callers as COM objects. fields_object wraps the records in one
 * shared, read-only vector. Each field_object it hands out holds that vector plus an index, so a
 * field stays valid after the collection is released. geometry_def_object keeps its own copy of a
 * geometry record, including its reference pointer.
 */
#include "datasets/fields_object.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include <memory>

namespace host {
namespace {

class geometry_def_object final : public com_object<geometry_def_object, stelmar::geometry_def> {
public:
    // Holds a copy, so the definition does not depend on the field record it was made from.
    explicit geometry_def_object(const geometry_record& record) : record_(record) {}

    HRESULT get_geometry_type(LONG* type) override { return put_long(record_.type, type); }
    HRESULT get_has_z(VARIANT_BOOL* has_z) override { return put_bool(record_.has_z, has_z); }
    HRESULT get_has_m(VARIANT_BOOL* has_m) override { return put_bool(record_.has_m, has_m); }
    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        return hand_out(record_.reference, reference);
    }

private:
    geometry_record record_;
};

using shared_records = std::shared_ptr<const std::vector<field_record>>;

class field_object final : public com_object<field_object, stelmar::field> {
public:
    field_object(shared_records records, std::size_t index) : records_(std::move(records)), index_(index) {}

    HRESULT get_name(BSTR* name) override { return put_text(record().name, name); }
    HRESULT get_type(LONG* type) override { return put_long(record().type, type); }
    HRESULT get_length(LONG* length) override { return put_long(record().length, length); }
    HRESULT get_nullable(VARIANT_BOOL* nullable) override { return put_bool(record().nullable, nullable); }
    HRESULT get_geometry_def(stelmar::geometry_def** definition) override
    {
        if (definition == nullptr) return E_POINTER;
        *definition = nullptr;
        // A field without geometry answers S_FALSE with a null definition rather than an error.
        if (!record().geometry) return S_FALSE;
        return make_geometry_def(*record().geometry, definition);
    }

private:
    // The index was range-checked by get_field before this object was created, and the shared
    // vector never changes, so the lookup stays in range.
    const field_record& record() const { return (*records_)[index_]; }

    shared_records records_;
    std::size_t index_;
};

class fields_object final : public com_object<fields_object, stelmar::fields> {
public:
    explicit fields_object(std::vector<field_record> records)
        : records_(std::make_shared<const std::vector<field_record>>(std::move(records)))
    {
    }

    HRESULT get_field_count(LONG* count) override { return put_long(LONG(records_->size()), count); }

    HRESULT get_field(LONG index, stelmar::field** item) override
    {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        // Negative indexes are rejected before the size_t conversion, so a value like -1 is not
        // turned into a huge index.
        if (index < 0 || std::size_t(index) >= records_->size())
            return index_outside("field", index, records_->size());
        // Each call makes a new field object sharing the same records. Two calls for one index
        // give two distinct objects.
        return field_object::create_instance(winc::iid_of<stelmar::field>(), reinterpret_cast<void**>(item),
                                             records_, std::size_t(index));
    }

    HRESULT find_field(BSTR name, LONG* index) override
    {
        if (index == nullptr) return E_POINTER;
        const std::u16string_view wanted = view_of(name);
        LONG found = -1;
        // Exact matches are searched first across all fields. Only when none exists does the
        // second loop fall back to same_name, so an exact match later in the list wins over an
        // earlier field that matches only through same_name.
        for (std::size_t i = 0; i < records_->size() && found < 0; ++i)
            if ((*records_)[i].name == wanted) found = LONG(i);
        for (std::size_t i = 0; i < records_->size() && found < 0; ++i)
            if (same_name((*records_)[i].name, wanted)) found = LONG(i);
        *index = found;
        // An unknown name is not an error: the result is S_OK with index -1.
        return S_OK;
    }

private:
    shared_records records_;
};

} // namespace

HRESULT make_fields(std::vector<field_record> records, stelmar::fields** out)
{
    return fields_object::create_instance(winc::iid_of<stelmar::fields>(), reinterpret_cast<void**>(out),
                                          std::move(records));
}

HRESULT make_geometry_def(const geometry_record& record, stelmar::geometry_def** out)
{
    return geometry_def_object::create_instance(winc::iid_of<stelmar::geometry_def>(),
                                                reinterpret_cast<void**>(out), record);
}

} // namespace host
