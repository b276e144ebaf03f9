// GPDouble, GPLong and GPBoolean: one stored VARIANT of the type's own kind.
#include "geoprocessing/value_kinds.h"

#include "geoprocessing/value_base.h"
#include "geoprocessing/value_texts.h"

namespace host {
namespace {

// One class serves all three scalar types. `kind_` chooses how text is parsed and what put_value
// converts to.
class gp_scalar_value final : public gp_value_base<gp_scalar_value, stelmar::gp_value_variant> {
public:
    gp_scalar_value(std::u16string type_name, VARTYPE kind) : gp_value_base(std::move(type_name)), kind_(kind) {}

    bool empty() const { return value_.vt == VT_EMPTY; }
    void clear() { value_.Clear(); }

    // The switch is on the stored type, not on `kind_`. Both setters store only `kind_`'s type,
    // and an empty value falls to the default and gives empty text.
    std::u16string text() const
    {
        switch (value_.vt) {
        case VT_R8: return double_text(value_.dblVal);
        case VT_I4: return integer_text(value_.lVal);
        // Any non-zero VARIANT_BOOL reads as true.
        case VT_BOOL: return value_.boolVal != VARIANT_FALSE ? u"true" : u"false";
        default: return {};
        }
    }

    HRESULT assign_text(std::u16string_view text)
    {
        // Any kind other than VT_R8 or VT_I4 is parsed as a boolean.
        if (kind_ == VT_R8) {
            const auto number = read_double(text);
            // When parsing fails, the earlier value is kept.
            if (!number) return refuse(u"not a number: '" + std::u16string(text) + u"'");
            value_ = *number;
        } else if (kind_ == VT_I4) {
            const auto number = read_long(text);
            if (!number) return refuse(u"not a 32-bit integer: '" + std::u16string(text) + u"'");
            value_ = *number;
        } else {
            const auto truth = read_boolean(text);
            if (!truth) return refuse(u"neither true nor false: '" + std::u16string(text) + u"'");
            value_ = *truth;
        }
        return S_OK;
    }

    HRESULT get_value(VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        // VariantCopy clears the destination first, so the caller must pass an initialised
        // VARIANT.
        return VariantCopy(value, &value_);
    }

    HRESULT put_value(const VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        // VT_EMPTY and VT_NULL empty the value instead of being converted.
        if (value->vt == VT_EMPTY || value->vt == VT_NULL) {
            clear();
            return S_OK;
        }
        CComVariant changed;
        // The incoming value is converted to the parameter's own kind. For example, a VT_I4 of 7
        // given to a GPDouble is stored as the VT_R8 7.0. When conversion fails, the old value
        // stays.
        const HRESULT hr = VariantChangeType(&changed, value, 0, kind_);
        if (FAILED(hr)) return report_failure(hr, u"the value does not convert to the parameter's type");
        value_ = std::move(changed);
        return S_OK;
    }

private:
    VARTYPE kind_;
    CComVariant value_;
};

} // namespace

HRESULT make_scalar_value(std::u16string_view type_name, VARTYPE kind, stelmar::gp_value** out)
{
    return gp_scalar_value::create_instance(winc::iid_of<stelmar::gp_value>(), reinterpret_cast<void**>(out),
                                            std::u16string(type_name), kind);
}

} // namespace host
