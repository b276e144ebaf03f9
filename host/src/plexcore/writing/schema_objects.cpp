// Editable fields, fields and geometry definitions: plain holders of what is
// put, read back through the read-only interfaces of their kind.
#include "writing/schema.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"

#include "stelmar/fields_edit.h"

#include <stdexcept>

namespace host {
namespace {

// Upper bounds for the type setters: field types up to xml, and geometry types up to 22.
constexpr LONG last_field_type = stelmar::field_type::xml;
constexpr LONG last_geometry_type = 22;

// Holds a geometry definition as a geometry_record. The edit and read interfaces work on the same
// record, so values put are read straight back.
class editable_geometry_def final
    : public com_object<editable_geometry_def, stelmar::geometry_def_edit, stelmar::geometry_def> {
public:
    HRESULT put_geometry_type(LONG type) override
    {
        // The range check runs before storing. A type of 23 or -1 keeps the old type and reports
        // E_INVALIDARG.
        if (type < 0 || type > last_geometry_type)
            return report_failure(E_INVALIDARG, "geometry type " + std::to_string(type) + " does not exist");
        spec_.type = type;
        return S_OK;
    }
    HRESULT put_has_z(VARIANT_BOOL has_z) override
    {
        // Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
        spec_.has_z = has_z != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_has_m(VARIANT_BOOL has_m) override
    {
        spec_.has_m = has_m != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_spatial_reference(stelmar::spatial_reference* reference) override
    {
        spec_.reference = reference;
        return S_OK;
    }

    HRESULT get_geometry_type(LONG* type) override { return put_long(spec_.type, type); }
    HRESULT get_has_z(VARIANT_BOOL* has_z) override { return put_bool(spec_.has_z, has_z); }
    HRESULT get_has_m(VARIANT_BOOL* has_m) override { return put_bool(spec_.has_m, has_m); }
    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        return hand_out(spec_.reference, reference);
    }

private:
    geometry_record spec_;
};

// A field holder. The full constructor lets copy_field_renamed set every part at once; the default
// one starts as a nullable String of length 0 with no geometry definition.
class editable_field final : public com_object<editable_field, stelmar::field_edit, stelmar::field> {
public:
    editable_field() = default;
    editable_field(std::u16string name, LONG type, LONG length, bool nullable,
                   CComPtr<stelmar::geometry_def> definition)
        : name_(std::move(name)), type_(type), length_(length), nullable_(nullable),
          definition_(std::move(definition))
    {
    }

    HRESULT put_type(LONG type) override
    {
        // Same bounds rule as put_geometry_type: the type is stored only when it lies in
        // 0..last_field_type.
        if (type < 0 || type > last_field_type)
            return report_failure(E_INVALIDARG, "field type " + std::to_string(type) + " does not exist");
        type_ = type;
        return S_OK;
    }
    HRESULT put_name(BSTR name) override
    {
        // Wrapped in guarded because building the u16string from the BSTR can throw.
        return guarded([&] {
            name_ = std::u16string(view_of(name));
            return S_OK;
        });
    }
    HRESULT put_nullable(VARIANT_BOOL nullable) override
    {
        nullable_ = nullable != VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put_length(LONG length) override
    {
        // Zero is accepted; only a negative length is refused.
        if (length < 0) return report_failure(E_INVALIDARG, u"a field length cannot be negative");
        length_ = length;
        return S_OK;
    }
    HRESULT put_geometry_def(stelmar::geometry_def* definition) override
    {
        // A null definition is accepted and removes the field's geometry definition.
        definition_ = definition;
        return S_OK;
    }

    HRESULT get_name(BSTR* name) override { return put_text(name_, name); }
    HRESULT get_type(LONG* type) override { return put_long(type_, type); }
    HRESULT get_length(LONG* length) override { return put_long(length_, length); }
    HRESULT get_nullable(VARIANT_BOOL* nullable) override { return put_bool(nullable_, nullable); }
    HRESULT get_geometry_def(stelmar::geometry_def** definition) override
    {
        return hand_out(definition_, definition);
    }

private:
    std::u16string name_;
    LONG type_ = stelmar::field_type::string;
    LONG length_ = 0;
    bool nullable_ = true;
    CComPtr<stelmar::geometry_def> definition_;
};

// An ordered list of field objects. A field that has the editable interface is held by reference;
// any other field is copied when it is added.
class editable_fields final : public com_object<editable_fields, stelmar::fields_edit, stelmar::fields> {
public:
    editable_fields() = default;
    explicit editable_fields(std::vector<CComPtr<stelmar::field>> items) : items_(std::move(items)) {}

    HRESULT add_field(stelmar::field* item) override
    {
        if (item == nullptr) return E_POINTER;
        return guarded([&] {
            CComQIPtr<stelmar::field_edit> editable(item);
            // The editable field is shared with the caller, so later edits to it change this
            // collection too.
            if (editable) {
                items_.emplace_back(item);
                return S_OK;
            }
            // A field of a dataset's collection: the collection keeps a copy.
            CComBSTR name;
            HRESULT hr = item->get_name(&name);
            if (FAILED(hr)) return hr;
            CComPtr<stelmar::field> copy;
            // The copy keeps the original's name; copy_field_renamed also takes its type, length,
            // nullable flag and geometry definition.
            hr = copy_field_renamed(*item, std::u16string(view_of(name)), &copy);
            if (FAILED(hr)) return hr;
            items_.push_back(std::move(copy));
            return S_OK;
        });
    }

    HRESULT delete_field(LONG index) override
    {
        if (index < 0 || std::size_t(index) >= items_.size())
            return index_outside("field", index, items_.size());
        // Later fields shift down by one. Deleting index 1 of [a, b, c] leaves c at 1.
        items_.erase(items_.begin() + index);
        return S_OK;
    }

    HRESULT get_field_count(LONG* count) override { return put_long(LONG(items_.size()), count); }

    HRESULT get_field(LONG index, stelmar::field** item) override
    {
        if (item == nullptr) return E_POINTER;
        *item = nullptr;
        if (index < 0 || std::size_t(index) >= items_.size())
            return index_outside("field", index, items_.size());
        // CopyTo adds a reference for the caller.
        items_[std::size_t(index)].CopyTo(item);
        return S_OK;
    }

    HRESULT find_field(BSTR name, LONG* index) override
    {
        if (index == nullptr) return E_POINTER;
        return guarded([&] {
            const std::u16string_view wanted = view_of(name);
            std::vector<std::u16string> names;
            for (const auto& field : items_) {
                CComBSTR text;
                field->get_name(&text);
                names.emplace_back(view_of(text));
            }
            LONG found = -1;
            // An exact match is tried first over every name, then same_name. If names[1] equals
            // the wanted name exactly, 1 is returned even when same_name would have accepted
            // names[0].
            for (std::size_t i = 0; i < names.size() && found < 0; ++i)
                if (names[i] == wanted) found = LONG(i);
            for (std::size_t i = 0; i < names.size() && found < 0; ++i)
                if (same_name(names[i], wanted)) found = LONG(i);
            *index = found;
            return S_OK;
        });
    }

private:
    std::vector<CComPtr<stelmar::field>> items_;
};

// Turns a failed HRESULT into std::runtime_error that names the property read; read_schema depends
// on this to stop at the first failure.
void check(HRESULT hr, const char* what)
{
    if (FAILED(hr)) throw std::runtime_error(std::string("cannot read the ") + what + " of a field");
}

} // namespace

// Reads only through the fields and field interfaces, so it works on editable collections and on a
// dataset's collection alike. The specs come back in collection order.
std::vector<field_spec> read_schema(stelmar::fields& fields)
{
    LONG count = 0;
    check(fields.get_field_count(&count), "count");
    std::vector<field_spec> specs;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::field> field;
        check(fields.get_field(i, &field), "collection");
        // A successful get_field that still yields no object is treated as an error.
        if (!field) throw std::runtime_error("a fields collection gave no field");
        field_spec spec;
        CComBSTR name;
        check(field->get_name(&name), "name");
        spec.name = std::u16string(view_of(name));
        check(field->get_type(&spec.type), "type");
        check(field->get_length(&spec.length), "length");
        VARIANT_BOOL nullable = VARIANT_TRUE;
        check(field->get_nullable(&nullable), "nullable flag");
        spec.nullable = nullable != VARIANT_FALSE;
        CComPtr<stelmar::geometry_def> definition;
        // Only exactly S_OK together with an object makes a geometry field. S_FALSE, or a failing
        // call, means the field has no geometry and is not an error.
        if (field->get_geometry_def(&definition) == S_OK && definition) {
            geometry_record geometry;
            VARIANT_BOOL z = VARIANT_FALSE, m = VARIANT_FALSE;
            check(definition->get_geometry_type(&geometry.type), "geometry type");
            check(definition->get_has_z(&z), "Z flag");
            check(definition->get_has_m(&m), "M flag");
            geometry.has_z = z != VARIANT_FALSE;
            geometry.has_m = m != VARIANT_FALSE;
            definition->get_spatial_reference(&geometry.reference);
            spec.geometry = std::move(geometry);
        }
        specs.push_back(std::move(spec));
    }
    return specs;
}

// items is taken by value and moved in, so the new collection holds the same field objects.
HRESULT make_editable_fields(std::vector<CComPtr<stelmar::field>> items, stelmar::fields** out)
{
    return editable_fields::create_instance(winc::iid_of<stelmar::fields>(), reinterpret_cast<void**>(out),
                                            std::move(items));
}

HRESULT copy_field_renamed(stelmar::field& original, std::u16string name, stelmar::field** out)
{
    // *out is cleared first, so on every failure below the caller gets null.
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    LONG type = 0, length = 0;
    VARIANT_BOOL nullable = VARIANT_TRUE;
    HRESULT hr = original.get_type(&type);
    if (SUCCEEDED(hr)) hr = original.get_length(&length);
    if (SUCCEEDED(hr)) hr = original.get_nullable(&nullable);
    // A failure reading the type, length or nullable flag returns that error without making a
    // field.
    if (FAILED(hr)) return hr;
    CComPtr<stelmar::geometry_def> definition;
    // This result is not checked; without a definition the copy has none.
    original.get_geometry_def(&definition);
    return editable_field::create_instance(winc::iid_of<stelmar::field>(), reinterpret_cast<void**>(out),
                                           std::move(name), type, length, nullable != VARIANT_FALSE,
                                           std::move(definition));
}

} // namespace host

namespace plexcore {

// Class factories for the three editable classes; each object starts with its default values.
HRESULT create_editable_fields(REFIID riid, void** object)
{
    return host::editable_fields::create_instance(riid, object);
}

HRESULT create_editable_field(REFIID riid, void** object)
{
    return host::editable_field::create_instance(riid, object);
}

HRESULT create_editable_geometry_def(REFIID riid, void** object)
{
    return host::editable_geometry_def::create_instance(riid, object);
}

} // namespace plexcore
