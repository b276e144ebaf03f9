// Test doubles of the host's datasets, layers, fields and lookups, for what
// real data cannot show: type codes the stand-in never gives, getters that
// fail, layers whose data is missing, property sets that refuse.
//
// Each double answers every interface it implements until a test narrows it
// with answer_only<...>(), lives on the heap and deletes itself with its last
// reference, so that LeakSanitizer and refs() show a reference the code under
// test kept. The geoprocessing utilities are registered for the process with
// CoRegisterClassObject, so that the code under test creates them as it
// creates the host's.
#pragma once

#include "stelmar/class_ids.h"
#include "stelmar/colormap_access.h"
#include "stelmar/dataset.h"
#include "stelmar/envelope.h"
#include "stelmar/feature_class.h"
#include "stelmar/feature_dataset.h"
#include "stelmar/fields.h"
#include "stelmar/geoprocessing_utilities.h"
#include "stelmar/map_layers.h"
#include "stelmar/mosaic_dataset.h"
#include "stelmar/names.h"
#include "stelmar/property_set.h"
#include "stelmar/query.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/spatial_reference.h"
#include "stelmar/table.h"
#include "stelmar/workspace.h"

#include "winc/atl.h"
#include "winc/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tess::testing {

template <class First, class... Rest>
class fake_com : public First, public Rest... {
public:
    // Constructed with no references: make() wraps each new double in a smart pointer, which takes
    // the first.
    fake_com() = default;
    // Copying is deleted because a copy would start with the original's reference count and
    // narrowing, and would delete itself separately.
    fake_com(const fake_com&) = delete;
    fake_com& operator=(const fake_com&) = delete;

    // Answers IUnknown through the first interface, then tries each listed interface in order and
    // stops at the first that answers the IID; the object comes back AddRef'd, and a failed lookup
    // returns E_NOINTERFACE with the pointer set to null.
    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        if (!object) return E_POINTER;
        *object = nullptr;
        // IUnknown always goes through First, even after answer_only(), so every query for
        // IUnknown yields the same pointer and identity checks hold.
        if (riid == IID_IUnknown) {
            *object = static_cast<First*>(this);
        } else {
            (void)((answers<First>(riid) && (*object = static_cast<First*>(this))) || ... ||
                   (answers<Rest>(riid) && (*object = static_cast<Rest*>(this))));
        }
        // A null result here means either that no listed interface has this IID or that
        // answer_only() left it out.
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    // When the count reaches zero the object deletes itself, so a leftover reference shows up in
    // refs() or LeakSanitizer rather than as a crash.
    ULONG Release() override
    {
        const ULONG left = --refs_;
        // Do not touch members after this point: `left` is a local, so returning it is fine even
        // after the object has been destroyed.
        if (left == 0) delete this;
        return left;
    }

    // Lets a test check how many references the code under test still holds, for example 1 once
    // only the test's own fake_ptr is left.
    ULONG refs() const { return refs_; }
    // The object's IUnknown, which a conversion could not choose among the
    // interfaces' own bases.
    IUnknown* unknown() { return static_cast<First*>(this); }
    // From now on only these of the implemented interfaces are answered.
    template <class... Only>
    void answer_only()
    {
        // Each call replaces the earlier list instead of adding to it; IIDs that are not among the
        // implemented interfaces are never answered regardless.
        only_ = {winc::iid_of<Only>()...};
        narrowed_ = true;
    }

protected:
    // Protected so that a double can be destroyed only through Release(), never by a stack object
    // or a direct delete.
    virtual ~fake_com() = default;

private:
    // True only when the IID is this interface's and, once narrowed, that IID is also in `only_`.
    template <class I>
    bool answers(REFIID riid) const
    {
        if (riid != winc::iid_of<I>()) return false;
        // Before answer_only() runs, every implemented interface is answered.
        return !narrowed_ || std::find(only_.begin(), only_.end(), riid) != only_.end();
    }

    // Starts at zero; the first smart pointer raises it to one.
    ULONG refs_ = 0;
    bool narrowed_ = false;
    std::vector<IID> only_;
};

// A reference to a double that also converts to the double's IUnknown.
template <class T>
class fake_ptr : public CComPtr<T> {
public:
    fake_ptr() = default;
    // Takes a reference, so a raw `new T` passed in ends with a count of one owned by this
    // pointer.
    explicit fake_ptr(T* object) : CComPtr<T>(object) {}
    // Returns the double's own IUnknown (through its first interface), so a fake_ptr can be passed
    // anywhere an IUnknown* is wanted without an ambiguous conversion.
    operator IUnknown*() const { return this->p ? this->p->unknown() : nullptr; }
};

// The one way tests create doubles: on the heap and already owned, so they are freed when the last
// reference goes.
template <class T, class... Args>
fake_ptr<T> make(Args&&... args)
{
    return fake_ptr<T>(new T(std::forward<Args>(args)...));
}

// A getter's answer: S_OK and a new reference to `held`, or `missing` and
// null when the double holds nothing.
template <class T, class Out> HRESULT hand_out(const CComPtr<T>& held, Out** out, HRESULT missing)
{
    *out = nullptr;
    // `out` is nulled first, so a caller that ignores the HRESULT still sees null.
    if (!held) return missing;
    // CopyTo adds a reference for the caller; `held` keeps its own.
    held.CopyTo(out);
    return S_OK;
}

// A new reference to a double, through one of its interfaces.
template <class I, class T> HRESULT give(T* object, I** out)
{
    *out = static_cast<I*>(object);
    (*out)->AddRef();
    // Always succeeds; the caller owns the added reference.
    return S_OK;
}
// Passes the raw pointer on, so the cast picks the interface by `I`, not through the IUnknown
// conversion.
template <class I, class T> HRESULT give(const fake_ptr<T>& object, I** out) { return give(object.p, out); }

// Copies exactly `size()` UTF-16 units, so embedded zeros are kept; the caller owns the BSTR and
// must free it.
inline BSTR copy_bstr(const std::u16string& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Used for logs and failure messages; a null BSTR prints as "<null>" so it does not look like
// empty text.
inline std::string utf8(BSTR text)
{
    return text ? winc::utf16_to_utf8(std::u16string_view(text, SysStringLen(text))) : "<null>";
}

// Hands out a fixed code and well-known text.
class fake_spatial_reference final : public fake_com<stelmar::spatial_reference> {
public:
    // The `code` and `wkt` arguments are exactly what the getters below return.
    fake_spatial_reference(LONG code, std::u16string wkt) : code(code), wkt(std::move(wkt)) {}
    HRESULT get_factory_code(LONG* out) override
    {
        *out = code;
        return S_OK;
    }
    HRESULT get_text_length(LONG* length) override
    {
        *length = static_cast<LONG>(wkt.size());
        return S_OK;
    }
    // The caller sizes the buffer from get_text_length; a buffer shorter than the text gets
    // E_INVALIDARG and nothing is written.
    HRESULT export_text(BSTR buffer, LONG length) override
    {
        if (length < static_cast<LONG>(wkt.size())) return E_INVALIDARG;
        std::copy(wkt.begin(), wkt.end(), buffer);
        // A terminator is added only when there is room: with 10 characters of text, a length of
        // 10 gets no terminator and a length of 11 gets one at index 10.
        if (length > static_cast<LONG>(wkt.size())) buffer[wkt.size()] = 0;
        return S_OK;
    }
    LONG code;
    std::u16string wkt;
};

// A property set whose own getters and setters all refuse; it gives out only preset name and value
// arrays.
class fake_property_set final : public fake_com<stelmar::property_set> {
public:
    HRESULT set_property(BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT get_property(BSTR, VARIANT*) override { return E_NOTIMPL; }
    HRESULT remove_property(BSTR) override { return E_NOTIMPL; }
    // Reports zero properties no matter what the arrays hold.
    HRESULT get_count(LONG* count) override
    {
        *count = 0;
        return S_OK;
    }
    // Hands out copies of `names` and `values`, whatever `answer` says.
    HRESULT get_all_properties(VARIANT* out_names, VARIANT* out_values) override
    {
        // The out VARIANTs are initialised first because VariantCopy clears its destination before
        // copying, and a caller's uninitialised VARIANT must not be freed.
        VariantInit(out_names);
        VariantInit(out_values);
        VariantCopy(out_names, &names);
        VariantCopy(out_values, &values);
        return answer;
    }

    // Names as a BSTR array and values as a VARIANT array of texts.
    void set_texts(const std::vector<std::pair<std::u16string, std::u16string>>& entries)
    {
        // Both arrays have one slot per entry; `GetAt` returns a reference, so the assignments
        // below fill the slots in place.
        CComSafeArray<BSTR> name_array(static_cast<ULONG>(entries.size()));
        CComSafeArray<VARIANT> value_array(static_cast<ULONG>(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i) {
            // The array takes over the copied BSTR and frees it when the array is destroyed.
            name_array.GetAt(static_cast<LONG>(i)) = copy_bstr(entries[i].first);
            VARIANT& value = value_array.GetAt(static_cast<LONG>(i));
            value.vt = VT_BSTR;
            value.bstrVal = copy_bstr(entries[i].second);
        }
        // Detach hands both arrays to set_arrays, which keeps them inside the CComVariants.
        set_arrays(name_array.Detach(), VT_BSTR, value_array.Detach(), VT_VARIANT);
    }
    // Takes both arrays over.
    void set_arrays(SAFEARRAY* name_array, VARTYPE name_type, SAFEARRAY* value_array, VARTYPE value_type)
    {
        // Clearing frees arrays handed over by an earlier call before the new ones are stored.
        names.Clear();
        values.Clear();
        // Setting VT_ARRAY in `vt` makes the CComVariants own the arrays, so they are destroyed
        // with the double or on the next set_arrays.
        names.vt = static_cast<VARTYPE>(VT_ARRAY | name_type);
        names.parray = name_array;
        values.vt = static_cast<VARTYPE>(VT_ARRAY | value_type);
        values.parray = value_array;
    }

    // Returned by get_all_properties after the copies are made.
    HRESULT answer = S_OK;
    CComVariant names;
    CComVariant values;
};

// Geometry definitions differ in type and in having z and m, and report no spatial reference.
class fake_geometry_def final : public fake_com<stelmar::geometry_def> {
public:
    fake_geometry_def(bool z, bool m, LONG type = 4) : type(type), has_z(z), has_m(m) {}
    HRESULT get_geometry_type(LONG* out) override
    {
        *out = type;
        return S_OK;
    }
    HRESULT get_has_z(VARIANT_BOOL* out) override
    {
        *out = has_z ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_has_m(VARIANT_BOOL* out) override
    {
        *out = has_m ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // S_FALSE with null: the definition carries no spatial reference.
    HRESULT get_spatial_reference(stelmar::spatial_reference** reference) override
    {
        *reference = nullptr;
        return S_FALSE;
    }
    LONG type;
    bool has_z;
    bool has_m;
};

// A field with a name and type code; length is 0, nullable is true.
class fake_field final : public fake_com<stelmar::field> {
public:
    fake_field(std::u16string name, LONG type) : name(std::move(name)), type(type) {}
    HRESULT get_name(BSTR* out) override
    {
        *out = copy_bstr(name);
        return S_OK;
    }
    HRESULT get_type(LONG* out) override
    {
        *out = type;
        return S_OK;
    }
    HRESULT get_length(LONG* length) override
    {
        *length = 0;
        return S_OK;
    }
    HRESULT get_nullable(VARIANT_BOOL* nullable) override
    {
        *nullable = VARIANT_TRUE;
        return S_OK;
    }
    // Without a definition the result is S_FALSE and null; otherwise the caller receives a new
    // reference.
    HRESULT get_geometry_def(stelmar::geometry_def** definition) override
    {
        *definition = geometry_def;
        if (!geometry_def) return S_FALSE;
        geometry_def->AddRef();
        return S_OK;
    }
    std::u16string name;
    LONG type;
    CComPtr<stelmar::geometry_def> geometry_def;
};

// A null entry is a field the collection cannot give.
class fake_fields final : public fake_com<stelmar::fields> {
public:
    // Null entries count here, so the count can include fields that get_field refuses.
    HRESULT get_field_count(LONG* count) override
    {
        *count = static_cast<LONG>(items.size());
        return S_OK;
    }
    HRESULT get_field(LONG index, stelmar::field** item) override
    {
        *item = nullptr;
        // An index out of range, or a null entry at that index, gives E_INVALIDARG and a null
        // field.
        if (index < 0 || index >= static_cast<LONG>(items.size()) || !items[size_t(index)]) return E_INVALIDARG;
        items[size_t(index)].CopyTo(item);
        return S_OK;
    }
    // Returns S_OK even when nothing matches and leaves -1 in that case; names are compared
    // exactly, including case.
    HRESULT find_field(BSTR name, LONG* index) override
    {
        *index = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            CComBSTR item_name;
            if (items[i]) items[i]->get_name(&item_name);
            if (winc::atl_detail::view_of(item_name) == winc::atl_detail::view_of(name)) *index = static_cast<LONG>(i);
            // With duplicate names the lowest index is the one reported.
            if (*index >= 0) break;
        }
        return S_OK;
    }
    // Returns the new field so a test can still change it, for example by giving it a geometry
    // definition; `items` keeps a reference of its own.
    fake_ptr<fake_field> add(std::u16string name, LONG type)
    {
        fake_ptr<fake_field> field = make<fake_field>(std::move(name), type);
        items.emplace_back(field.p);
        return field;
    }
    std::vector<CComPtr<stelmar::field>> items;
};

// Forward declaration of the dataset double defined further down.
class fake_dataset;

// Either enumeration over a list of datasets; `stop_after` ends the walk with
// E_FAIL, as a store that cannot be read further.
class fake_dataset_name final : public fake_com<stelmar::dataset_name> {
public:
    // A name entry as a workspace lists it: a type code and a name, with nothing opened.
    fake_dataset_name(LONG type, std::u16string name) : type(type), name(std::move(name)) {}
    HRESULT get_name(BSTR* out) override
    {
        *out = copy_bstr(name);
        return S_OK;
    }
    HRESULT get_type(LONG* out) override
    {
        *out = type;
        return S_OK;
    }
    LONG type;
    std::u16string name;
};

// Walks `items` in order and answers S_FALSE once they run out.
class fake_name_enumeration final : public fake_com<stelmar::enum_dataset_name> {
public:
    HRESULT next(stelmar::dataset_name** item) override
    {
        *item = nullptr;
        // Checked before the end-of-list test, so setting `stop_after` to items.size() turns the
        // final S_FALSE into E_FAIL; with 3 items and stop_after 1, the first next() gives S_OK
        // and the second gives E_FAIL.
        if (position == stop_after) return E_FAIL;
        if (position >= items.size()) return S_FALSE;
        items[position++].CopyTo(item);
        return S_OK;
    }
    // Only the position is rewound; `stop_after` stays, so a second walk fails at the same point.
    HRESULT reset() override
    {
        position = 0;
        return S_OK;
    }
    std::vector<CComPtr<stelmar::dataset_name>> items;
    size_t position = 0;
    size_t stop_after = size_t(-1);
};

// The same walk over datasets, with no failure point.
class fake_dataset_enumeration final : public fake_com<stelmar::enum_dataset> {
public:
    HRESULT next(stelmar::dataset** item) override
    {
        *item = nullptr;
        if (position >= items.size()) return S_FALSE;
        items[position++].CopyTo(item);
        return S_OK;
    }
    HRESULT reset() override
    {
        position = 0;
        return S_OK;
    }
    std::vector<CComPtr<stelmar::dataset>> items;
    size_t position = 0;
};

// What every table double answers as a dataset, a table and a feature class,
// from the settings below. The doubles extend it with their other interfaces
// and override the requests they serve or record.
template <class... More>
class fake_table_base : public fake_com<stelmar::dataset, stelmar::table, stelmar::feature_class, More...> {
public:
    // Defaults to type code 5 named "fake"; every setting below is public so a test can change it
    // before handing the double over.
    explicit fake_table_base(LONG type = 5, std::u16string name = u"fake") : type(type), name(std::move(name)) {}

    // dataset
    HRESULT get_type(LONG* out) override
    {
        // Checked before `type_answer`, so a double that throws never reaches the HRESULT.
        if (type_throws) throw std::runtime_error("the host threw in get_type");
        // When this fails, `out` is not written.
        if (FAILED(type_answer)) return type_answer;
        *out = type;
        return S_OK;
    }
    HRESULT get_name(BSTR* out) override
    {
        *out = copy_bstr(name);
        return S_OK;
    }
    HRESULT get_can_delete(VARIANT_BOOL* out) override
    {
        *out = can_delete ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    // Counted even when `can_delete` is false, so a test can check whether deletion was attempted
    // despite that.
    HRESULT delete_dataset() override
    {
        ++delete_calls;
        return delete_answer;
    }
    // With no property set the result is S_FALSE and null, not a failure.
    HRESULT get_property_set(stelmar::property_set** out) override
    {
        return hand_out(properties, out, S_FALSE);
    }
    // table
    HRESULT get_fields(stelmar::fields** out) override
    {
        // With no fields the result is E_FAIL, since a table without fields cannot be read.
        return hand_out(fields, out, E_FAIL);
    }
    // Refused, with a null cursor, unless a double overrides it, as fake_search_table does.
    HRESULT search(stelmar::query_filter*, VARIANT_BOOL, stelmar::cursor** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT select(stelmar::query_filter*, LONG, LONG, IUnknown*, stelmar::selection_set** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT insert(VARIANT_BOOL, stelmar::insert_cursor** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT create_row_buffer(stelmar::row_buffer** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    // feature class
    HRESULT get_shape_type(LONG* out) override
    {
        *out = shape_type;
        return S_OK;
    }
    HRESULT get_shape_field_name(BSTR* out) override
    {
        *out = copy_bstr(shape_field);
        return S_OK;
    }
    HRESULT get_feature_dataset(stelmar::feature_dataset** owner) override
    {
        *owner = nullptr;
        return S_FALSE;
    }

    // Both this and `name` are set by the constructor; make_feature_class and make_table choose
    // their own.
    LONG type;
    HRESULT type_answer = S_OK;
    // get_type throws a C++ exception, as a host might.
    bool type_throws = false;
    std::u16string name;
    bool can_delete = true;
    HRESULT delete_answer = S_OK;
    int delete_calls = 0;
    CComPtr<stelmar::property_set> properties;
    CComPtr<stelmar::fields> fields;
    // Returned unchanged by get_shape_type.
    LONG shape_type = 1;
    std::u16string shape_field = u"Shape";
};

// Any dataset: workspace, feature dataset, table, feature class, raster or
// mosaic dataset, envelope. Narrow it to the kind a test needs.
class fake_dataset final
    : public fake_table_base<stelmar::geodataset, stelmar::metadata, stelmar::gdb_release, stelmar::envelope,
                             stelmar::mosaic_dataset, stelmar::raster_dataset, stelmar::workspace,
                             stelmar::feature_dataset> {
public:
    using fake_table_base::fake_table_base;

    // geodataset and envelope
    HRESULT get_spatial_reference(stelmar::spatial_reference** out) override
    {
        // S_FALSE with null when no reference is set, so code can tell "none" apart from a
        // failure.
        return hand_out(reference, out, S_FALSE);
    }
    HRESULT get_extent(stelmar::envelope** out) override
    {
        // E_FAIL when no extent is set; a test can store this same double there, since it also
        // answers as an envelope.
        return hand_out(extent, out, E_FAIL);
    }
    // metadata
    HRESULT get_metadata(stelmar::property_set** out) override
    {
        // The metadata property set, or S_FALSE with null.
        return hand_out(metadata_items, out, S_FALSE);
    }
    // geodatabase release
    HRESULT get_major_version(LONG* out) override
    {
        *out = major;
        return S_OK;
    }
    HRESULT get_minor_version(LONG* out) override
    {
        *out = minor;
        return S_OK;
    }
    // envelope
    HRESULT query_coords(double* xmin, double* ymin, double* xmax, double* ymax) override
    {
        *xmin = coords[0];
        *ymin = coords[1];
        *xmax = coords[2];
        *ymax = coords[3];
        return S_OK;
    }
    HRESULT put_coords(double, double, double, double) override { return E_NOTIMPL; }
    HRESULT get_xmin(double* v) override { return *v = coords[0], S_OK; }
    HRESULT get_ymin(double* v) override { return *v = coords[1], S_OK; }
    HRESULT get_xmax(double* v) override { return *v = coords[2], S_OK; }
    HRESULT get_ymax(double* v) override { return *v = coords[3], S_OK; }
    // Width and height come from the corners: coords {1, 2, 4, 6} give a width of 3 and a height
    // of 4.
    HRESULT get_width(double* v) override { return *v = coords[2] - coords[0], S_OK; }
    HRESULT get_height(double* v) override { return *v = coords[3] - coords[1], S_OK; }
    HRESULT get_is_empty(VARIANT_BOOL* empty) override { return *empty = VARIANT_FALSE, S_OK; }
    HRESULT set_empty() override { return E_NOTIMPL; }
    HRESULT put_spatial_reference(stelmar::spatial_reference*) override { return E_NOTIMPL; }
    // raster dataset
    HRESULT create_raster(stelmar::raster** out) override
    {
        *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT get_format(BSTR* out) override { return *out = copy_bstr(format), S_OK; }
    // S_FALSE with null: no sensor is recorded.
    HRESULT get_sensor_type(BSTR* out) override { return *out = nullptr, S_FALSE; }
    HRESULT get_compression_type(BSTR* out) override { return *out = copy_bstr(u"None"), S_OK; }
    // mosaic dataset
    HRESULT get_catalog(stelmar::feature_class** out) override
    {
        return hand_out(catalog, out, S_FALSE);
    }
    // S_FALSE with null: the mosaic has no rule.
    HRESULT get_mosaic_rule(stelmar::mosaic_rule** out) override { return *out = nullptr, S_FALSE; }
    // workspace
    HRESULT get_dataset_names(LONG filter, stelmar::enum_dataset_name** out) override
    {
        *out = nullptr;
        // The filter is recorded before `names` is checked, so a test still sees what was asked
        // when the listing fails.
        asked_type = filter;
        if (!names) return E_FAIL;
        names.CopyTo(out);
        return S_OK;
    }
    HRESULT get_path_name(BSTR* path) override
    {
        *path = copy_bstr(name);
        return S_OK;
    }
    HRESULT get_workspace_type(LONG* out) override
    {
        *out = 1;
        return S_OK;
    }
    // feature dataset
    HRESULT get_subsets(stelmar::enum_dataset** out) override
    {
        // E_FAIL when no enumeration is set.
        return hand_out(subsets, out, E_FAIL);
    }

    CComPtr<stelmar::spatial_reference> reference;
    CComPtr<stelmar::envelope> extent;
    CComPtr<stelmar::property_set> metadata_items;
    LONG major = 0;
    LONG minor = 0;
    double coords[4] = {0, 0, 0, 0};
    CComPtr<stelmar::feature_class> catalog;
    std::u16string format = u"TIFF";
    CComPtr<stelmar::enum_dataset_name> names;
    // Stays -1 until get_dataset_names is called.
    LONG asked_type = -1;
    CComPtr<stelmar::enum_dataset> subsets;
};

// A feature class narrowed to what the host's feature classes answer.
inline fake_ptr<fake_dataset> make_feature_class(std::u16string name = u"roads")
{
    // The feature class's type code goes to the constructor; the narrowing below makes queries for
    // the other interfaces fail the way a host object's would.
    fake_ptr<fake_dataset> fc = make<fake_dataset>(5, std::move(name));
    fc->answer_only<stelmar::dataset, stelmar::table, stelmar::feature_class, stelmar::geodataset>();
    return fc;
}

inline fake_ptr<fake_dataset> make_table(std::u16string name = u"owners")
{
    // Narrowed to dataset and table only, so asking for a feature class or geodataset gives
    // E_NOINTERFACE.
    fake_ptr<fake_dataset> table = make<fake_dataset>(10, std::move(name));
    table->answer_only<stelmar::dataset, stelmar::table>();
    return table;
}

// The display side of a layer, which leads to its data object.
class fake_display final : public fake_com<stelmar::display> {
public:
    HRESULT get_data(IUnknown** out) override
    {
        return hand_out(data, out, S_FALSE);
    }
    CComPtr<IUnknown> data;
};

// A raster seen from its colour-map side, leading back to its dataset.
class fake_raster final : public fake_com<stelmar::colormap_access> {
public:
    // Hands out whatever `dataset` holds and returns `answer` either way, so a test can pair a
    // failure code with a reference or S_OK with null.
    HRESULT get_raster_dataset(IUnknown** out) override
    {
        *out = nullptr;
        if (dataset) dataset.CopyTo(out);
        return answer;
    }
    HRESULT get_colormap(stelmar::colormap** out) override
    {
        *out = nullptr;
        return S_FALSE;
    }
    HRESULT put_colormap(stelmar::colormap*) override { return E_NOTIMPL; }
    HRESULT get_attribute_table(stelmar::table** out) override
    {
        *out = nullptr;
        return S_FALSE;
    }
    CComPtr<IUnknown> dataset;
    HRESULT answer = S_OK;
};

// Any kind of layer; narrow it to the kind a test needs.
class fake_layer final : public fake_com<stelmar::layer, stelmar::feature_layer, stelmar::layer_display,
                                         stelmar::raster_layer, stelmar::image_layer, stelmar::layer_selection> {
public:
    // A layer whose data cannot be found is modelled by setting `valid` to false.
    HRESULT get_valid(VARIANT_BOOL* out) override
    {
        *out = valid ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_name(BSTR* out) override
    {
        *out = copy_bstr(name);
        return S_OK;
    }
    // With no feature class the result is S_FALSE and null.
    HRESULT get_feature_class(stelmar::feature_class** out) override
    {
        return hand_out(feature_class, out, S_FALSE);
    }
    HRESULT get_display(stelmar::display** out) override
    {
        return hand_out(display, out, S_FALSE);
    }
    // get_data and get_raster read separate members, so a test can set one without the other.
    HRESULT get_data(IUnknown** out) override
    {
        return hand_out(raster_data, out, S_FALSE);
    }
    HRESULT get_raster(IUnknown** out) override
    {
        return hand_out(raster, out, S_FALSE);
    }

    bool valid = true;
    std::u16string name = u"layer";
    CComPtr<stelmar::feature_class> feature_class;
    CComPtr<stelmar::display> display;
    CComPtr<IUnknown> raster_data;
    CComPtr<IUnknown> raster;
};

// Narrowed to layer, feature layer and display; it does not answer for layer_selection.
inline fake_ptr<fake_layer> make_feature_layer(stelmar::feature_class* feature_class)
{
    fake_ptr<fake_layer> layer = make<fake_layer>();
    layer->answer_only<stelmar::layer, stelmar::feature_layer, stelmar::layer_display>();
    // The layer keeps a reference to the feature class through its smart pointer.
    layer->feature_class = feature_class;
    return layer;
}

// A feature layer of the open map whose rows the user can select.
inline fake_ptr<fake_layer> make_selection_layer(stelmar::feature_class* feature_class)
{
    fake_ptr<fake_layer> layer = make<fake_layer>();
    // Answers layer_selection in place of layer_display, so code that looks for a selection finds
    // one only on layers made here.
    layer->answer_only<stelmar::layer, stelmar::feature_layer, stelmar::layer_selection>();
    layer->name = u"selected layer";
    layer->feature_class = feature_class;
    return layer;
}

// The geoprocessing utilities finding nothing, with nothing selected and no
// names; the doubles below extend it with what their tests ask.
class quiet_utilities : public fake_com<stelmar::geoprocessing_utilities> {
public:
    // Every lookup finds nothing: S_FALSE with a null result.
    HRESULT find_layer(BSTR, IUnknown** found) override { return nothing(found); }
    HRESULT find_map_member(BSTR, IUnknown** found) override { return nothing(found); }
    HRESULT open_from_path(BSTR, IUnknown** found) override { return nothing(found); }
    HRESULT open_image_service(BSTR, IUnknown** found) override { return nothing(found); }
    // Nothing is selected: S_FALSE with no id enumeration.
    HRESULT get_selected_ids(IUnknown*, stelmar::enum_ids** ids) override
    {
        *ids = nullptr;
        return S_FALSE;
    }
    // Names cannot be made: E_NOTIMPL with null.
    HRESULT make_feature_class_name(BSTR, stelmar::dataset_name** name) override { return no_name(name); }
    HRESULT make_table_name(BSTR, stelmar::dataset_name** name) override { return no_name(name); }
    HRESULT make_dataset_name(BSTR, stelmar::dataset_name** name) override { return no_name(name); }

protected:
    // Shared by the lookups to null their result and return S_FALSE.
    static HRESULT nothing(IUnknown** found)
    {
        *found = nullptr;
        return S_FALSE;
    }
    static HRESULT no_name(stelmar::dataset_name** name)
    {
        *name = nullptr;
        return E_NOTIMPL;
    }
};

// The geoprocessing utilities: what each lookup finds by text, and the log
// of the lookups made ("layer:", "member:", "path:", "service:" + text).
class fake_utilities final : public quiet_utilities {
public:
    // Each lookup searches its own map, so a text found as a layer is not found as a path.
    HRESULT find_layer(BSTR name, IUnknown** found) override { return look_up("layer:", layers, name, found); }
    HRESULT find_map_member(BSTR name, IUnknown** found) override
    {
        return look_up("member:", members, name, found);
    }
    HRESULT open_from_path(BSTR path, IUnknown** found) override { return look_up("path:", paths, path, found); }
    HRESULT open_image_service(BSTR url, IUnknown** found) override
    {
        return look_up("service:", services, url, found);
    }

    // Keys are the exact looked-up text; values are the objects handed out.
    std::map<std::u16string, CComPtr<IUnknown>> layers, members, paths, services;
    // One entry for each lookup, hits and misses alike, in call order.
    std::vector<std::string> calls;

private:
    HRESULT look_up(const char* kind, const std::map<std::u16string, CComPtr<IUnknown>>& table, BSTR text,
                    IUnknown** found)
    {
        // Logged before the search, so misses appear in `calls` too.
        calls.push_back(kind + utf8(text));
        *found = nullptr;
        const auto hit = table.find(std::u16string(text, SysStringLen(text)));
        // The HRESULT says nothing the caller may rely on.
        if (hit == table.end()) return E_FAIL;
        // A hit gives the caller its own reference; the map keeps its copy.
        hit->second.CopyTo(found);
        return S_OK;
    }
};

// Hands out one instance for every creation. An `answer` other than S_OK is
// returned, and one that is not plainly successful hands out nothing usable.
template <class T>
class fake_instance_factory final : public fake_com<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        // Counted before any check, so refused creations are counted as well.
        ++created;
        // Aggregation is refused before `answer` is considered.
        if (outer) return CLASS_E_NOAGGREGATION;
        if (answer != S_OK) {
            // A success code other than S_OK still hands the instance out through QueryInterface,
            // but returns that code.
            if (SUCCEEDED(answer)) instance->QueryInterface(riid, object);
            return answer;
        }
        // Succeeds only for IIDs the instance answers, so narrowing the instance also narrows
        // creation.
        return instance->QueryInterface(riid, object);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

    // Created with the factory; every creation gives a new reference to this same object.
    fake_ptr<T> instance = make<T>();
    HRESULT answer = S_OK;
    int created = 0;
};

using fake_utilities_factory = fake_instance_factory<fake_utilities>;

// A COM apartment for the test's thread and the fake utilities registered as
// the host's class for as long as the fixture lives.
class host_double_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test runs in a single-threaded apartment; an ASSERT failure here ends the test
        // before it runs.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // REGCLS_MULTIPLEUSE lets the code under test create the utilities any number of times,
        // and each creation comes from `factory`.
        ASSERT_EQ(CoRegisterClassObject(stelmar::clsid::geoprocessing_utilities, factory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);
    }
    // The class is revoked before the apartment is closed, the reverse of SetUp.
    void TearDown() override
    {
        CoRevokeClassObject(cookie_);
        CoUninitialize();
    }

    // The one instance every creation hands out, so a test can set up lookups before the code runs
    // and read `calls` afterwards.
    fake_utilities& utilities() { return *factory->instance; }

    // Built with the fixture, before SetUp registers it.
    fake_ptr<fake_utilities_factory> factory = make<fake_utilities_factory>();

private:
    // Holds the registration from SetUp for TearDown to revoke.
    DWORD cookie_ = 0;
};

} // namespace tess::testing
