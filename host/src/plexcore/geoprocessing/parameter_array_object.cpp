// The parameter array a script tool receives, and its parameters.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "geoprocessing/element_list.h"
#include "geoprocessing/value_objects.h"

#include <string>

namespace host {
namespace {

// Each parameter is fixed once built. Its name, direction and value cannot be changed afterwards,
// and the getters only copy them out to the caller.
class gp_parameter_object final : public com_object<gp_parameter_object, stelmar::gp_parameter> {
public:
    gp_parameter_object(std::u16string name, LONG direction, stelmar::gp_value* value)
        : name_(std::move(name)), direction_(direction), value_(value)
    {
    }

    HRESULT get_name(BSTR* name) override { return put_text(name_, name); }
    HRESULT get_direction(LONG* direction) override { return put_long(direction_, direction); }
    HRESULT get_value(stelmar::gp_value** value) override { return hand_out(value_, value); }

private:
    std::u16string name_;
    LONG direction_;
    CComPtr<stelmar::gp_value> value_;
};

class gp_parameter_array_object final
    : public com_object<gp_parameter_array_object, stelmar::gp_array, stelmar::gp_parameter_building> {
public:
    HRESULT get_count(LONG* count) override { return elements_.count(count); }
    HRESULT get_element(LONG index, IUnknown** element) override { return elements_.element(index, element); }

    // Both checks run before any object is made. SysStringLen reports 0 for a null BSTR, so a null
    // name or type name is rejected the same way as an empty one.
    HRESULT append(BSTR name, LONG direction, BSTR type_name, BSTR member_type, BSTR text) override
    {
        if (SysStringLen(name) == 0) return report_failure(E_INVALIDARG, u"a parameter needs a name");
        if (SysStringLen(type_name) == 0) return report_failure(E_INVALIDARG, u"a parameter needs a type name");
        return guarded([&] {
            CComPtr<stelmar::gp_value> value;
            // The value is built and parsed before the parameter exists. When the text does not
            // parse for its type, nothing is appended and the array keeps its earlier count.
            HRESULT hr = make_gp_value_from_text(view_of(type_name), view_of(member_type), text, &value);
            if (FAILED(hr)) return hr;
            CComPtr<IUnknown> parameter;
            // The parameter is created as a plain IUnknown. Its CComPtr member takes its own
            // reference to the value, so the local `value` may release its reference on return.
            hr = gp_parameter_object::create_instance(IID_IUnknown, reinterpret_cast<void**>(&parameter),
                                                      std::u16string(view_of(name)), direction, value.p);
            if (FAILED(hr)) return hr;
            elements_.append(parameter);
            return S_OK;
        });
    }

    // Any object is accepted as an element. No check is made of which interfaces it answers.
    HRESULT append_element(IUnknown* element) override
    {
        if (element == nullptr) return report_failure(E_INVALIDARG, u"an array element needs an object");
        return guarded([&] {
            elements_.append(element);
            return S_OK;
        });
    }

private:
    element_list elements_;
};

} // namespace
} // namespace host

namespace plexcore {

HRESULT create_gp_parameter_array(REFIID riid, void** object)
{
    return host::gp_parameter_array_object::create_instance(riid, object);
}

} // namespace plexcore
