/*
 * A COM property set stored as a vector of name/value pairs in insertion order. Names are compared
 * with same_name, so storing an existing name replaces its value in place instead of adding an
 * entry. Values are copied both on the way in and on the way out, so a caller never shares a
 * VARIANT with the set. make_property_set fills one from a prepared list. create_property_set
 * makes an empty one for whichever interface is requested.
 */
#include "datasets/property_set_object.h"

#include "com_object.h"
#include "datasets/text_out.h"

#include <algorithm>

namespace host {
namespace {

class property_set_object final : public com_object<property_set_object, stelmar::property_set> {
public:
    property_set_object() = default;
    explicit property_set_object(property_list properties)
    {
        // Goes through store, so a later duplicate name overwrites the earlier value but keeps the
        // earlier position and spelling.
        for (auto& [name, value] : properties) store(std::move(name), std::move(value));
    }

    HRESULT set_property(BSTR name, VARIANT value) override
    {
        // SysStringLen gives 0 for a null BSTR as well, so both null and empty names are rejected.
        if (SysStringLen(name) == 0) return report_failure(E_INVALIDARG, u"a property needs a name");
        try {
            CComVariant copy;
            // If the copy fails, the method returns before store, so the set stays unchanged.
            HRESULT hr = copy.Copy(&value);
            if (FAILED(hr)) return hr;
            store(std::u16string(view_of(name)), std::move(copy));
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT get_property(BSTR name, VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        auto found = find(view_of(name));
        if (found == entries_.end()) {
            // A missing name is not an error: S_FALSE with an empty VARIANT.
            VariantInit(value);
            return S_FALSE;
        }
        VARIANT copy;
        VariantInit(&copy);
        // The copy goes into a local first, so *value is written only when the copy succeeds.
        HRESULT hr = VariantCopy(&copy, &found->second);
        if (FAILED(hr)) return hr;
        *value = copy;
        return S_OK;
    }

    HRESULT remove_property(BSTR name) override
    {
        auto found = find(view_of(name));
        // Removing a name that is not present still returns S_OK.
        if (found != entries_.end()) entries_.erase(found);
        return S_OK;
    }

    HRESULT get_count(LONG* count) override
    {
        if (count == nullptr) return E_POINTER;
        *count = LONG(entries_.size());
        return S_OK;
    }

    HRESULT get_all_properties(VARIANT* names, VARIANT* values) override
    {
        if (names == nullptr || values == nullptr) return E_POINTER;
        CComSafeArray<BSTR> name_array;
        CComSafeArray<VARIANT> value_array;
        // Both arrays are sized to the entry count; an empty set yields two zero-length arrays.
        HRESULT hr = name_array.Create(ULONG(entries_.size()));
        if (SUCCEEDED(hr)) hr = value_array.Create(ULONG(entries_.size()));
        for (std::size_t i = 0; SUCCEEDED(hr) && i < entries_.size(); ++i) {
            CComBSTR text(int(entries_[i].first.size()), entries_[i].first.data());
            // A null BSTR for a non-empty name means allocation failed; the arrays built so far
            // are destroyed with their wrappers.
            if (!entries_[i].first.empty() && text.m_str == nullptr) return E_OUTOFMEMORY;
            hr = name_array.SetAt(LONG(i), text);
            if (SUCCEEDED(hr)) hr = value_array.SetAt(LONG(i), entries_[i].second);
        }
        // names and values are written only after every element was set, so on failure both are
        // left untouched.
        if (FAILED(hr)) return hr;
        names->vt = VT_ARRAY | VT_BSTR;
        names->parray = name_array.Detach();
        values->vt = VT_ARRAY | VT_VARIANT;
        values->parray = value_array.Detach();
        return S_OK;
    }

private:
    property_list::iterator find(std::u16string_view name)
    {
        return std::ranges::find_if(entries_, [&](const auto& e) { return same_name(e.first, name); });
    }

    // Lookup and insertion share find, so the list never holds two entries that same_name treats
    // as equal.
    void store(std::u16string name, CComVariant value)
    {
        auto found = find(name);
        if (found != entries_.end()) found->second = std::move(value);
        else entries_.emplace_back(std::move(name), std::move(value));
    }

    property_list entries_;
};

} // namespace

HRESULT make_property_set(property_list properties, stelmar::property_set** out)
{
    return property_set_object::create_instance(winc::iid_of<stelmar::property_set>(),
                                                reinterpret_cast<void**>(out), std::move(properties));
}

} // namespace host

namespace plexcore {

HRESULT create_property_set(REFIID riid, void** object)
{
    return host::property_set_object::create_instance(riid, object);
}

} // namespace plexcore
