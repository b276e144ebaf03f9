// The "mosaic" key: a named list of mosaic-rule settings, applied in order.
#include "raster/mosaic_names.h"
#include "raster/raster_update.h"

#include "winc/platform.h"

namespace tess {
namespace {

// Mosaic settings live on the raster function. An object without one, or whose function is not a
// mosaic rule, gives an empty pointer, and then every setter fails.
CComQIPtr<stelmar::mosaic_rule> rule_of(host_raster_object& object)
{
    if (!object.function_object) return {};
    return CComQIPtr<stelmar::mosaic_rule>(object.function_object.p);
}

// A locked, 0-based vector of the given element type.
class locked_vector {
public:
    // The object stays invalid unless the array is one-dimensional, holds exactly the given
    // element type and starts at 0. After that it stays locked until destruction, which keeps
    // data() in place.
    locked_vector(SAFEARRAY* array, VARTYPE type)
    {
        VARTYPE held = VT_EMPTY;
        LONG low = 1, high = -1;
        if (array == nullptr || SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetVartype(array, &held)) ||
            held != type || FAILED(SafeArrayGetLBound(array, 1, &low)) || low != 0 ||
            FAILED(SafeArrayGetUBound(array, 1, &high)) || FAILED(SafeArrayLock(array)))
            return;
        array_ = array;
        // With a lower bound of 0, an upper bound of high gives high+1 elements; an empty array
        // has high -1 and size 0.
        count_ = std::size_t(high + 1);
    }
    ~locked_vector()
    {
        if (array_ != nullptr) SafeArrayUnlock(array_);
    }
    locked_vector(const locked_vector&) = delete;
    locked_vector& operator=(const locked_vector&) = delete;

    bool valid() const { return array_ != nullptr; }
    std::size_t size() const { return count_; }
    // Meaningful only when valid(), and T must match the element type checked in the constructor.
    template <class T> T* data() const { return static_cast<T*>(array_->pvData); }

private:
    SAFEARRAY* array_ = nullptr;
    std::size_t count_ = 0;
};

} // namespace

bool set_raster_mosaic(host_raster_object& object, const VARIANT& value)
{
    // Expects the R named list as a two-element VARIANT array: the names, then the values, each an
    // array of the same length.
    if (value.vt != (VT_ARRAY | VT_VARIANT)) return false;
    locked_vector list(value.parray, VT_VARIANT);
    if (!list.valid() || list.size() != 2) return false;
    const VARIANT& names_part = list.data<VARIANT>()[0];
    const VARIANT& values_part = list.data<VARIANT>()[1];
    if (names_part.vt != (VT_ARRAY | VT_BSTR) || values_part.vt != (VT_ARRAY | VT_VARIANT)) return false;
    locked_vector names(names_part.parray, VT_BSTR);
    locked_vector values(values_part.parray, VT_VARIANT);
    if (!names.valid() || !values.valid() || names.size() != values.size()) return false;
    const auto& handlers = mosaic_update_handlers();
    // Settings apply one by one in list order; a failure part way leaves the earlier ones applied
    // and returns false.
    for (std::size_t i = 0; i < names.size(); ++i) {
        const BSTR name = names.data<BSTR>()[i];
        // A null name is looked up as empty, which no handler has, so it fails.
        const auto found = handlers.find(name != nullptr ? std::u16string(name, SysStringLen(name)) : u"");
        if (found == handlers.end() || !found->second(object, values.data<VARIANT>()[i])) return false;
    }
    return true;
}

bool set_mosaic_method(host_raster_object& object, const VARIANT& value)
{
    auto rule = rule_of(object);
    if (!rule || value.vt != VT_BSTR || value.bstrVal == nullptr) return false;
    // The BSTR is copied with its length to give a null-terminated lookup text.
    const int32_t index = mosaic_method_index(std::u16string(value.bstrVal, SysStringLen(value.bstrVal)).c_str());
    if (index < 0) return false;
    // Success depends only on the name being known.
    rule->put_method(index);
    return true;
}

bool set_mosaic_operator(host_raster_object& object, const VARIANT& value)
{
    auto rule = rule_of(object);
    if (!rule || value.vt != VT_BSTR || value.bstrVal == nullptr) return false;
    const int32_t code = mosaic_operator_code(std::u16string(value.bstrVal, SysStringLen(value.bstrVal)).c_str());
    if (code < 0) return false;
    rule->put_operator(code);
    return true;
}

bool set_mosaic_lock_raster_id(host_raster_object& object, const VARIANT& value)
{
    auto rule = rule_of(object);
    if (!rule) return false;
    // A text is passed straight through; other types are converted to text first, so the number 3
    // becomes "3".
    if (value.vt == VT_BSTR) return rule->put_lock_raster_ids(value.bstrVal) == S_OK;
    CComVariant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) return false;
    return rule->put_lock_raster_ids(text.bstrVal) == S_OK;
}

bool set_mosaic_order_field(host_raster_object& object, const VARIANT& value)
{
    auto rule = rule_of(object);
    // Only a text is accepted here; there is no conversion.
    return rule && value.vt == VT_BSTR && rule->put_order_field(value.bstrVal) == S_OK;
}

bool set_mosaic_order_value(host_raster_object& object, const VARIANT& value)
{
    auto rule = rule_of(object);
    // The host receives the VARIANT of any type unchanged.
    return rule && rule->put_order_value(value) == S_OK;
}

bool set_mosaic_ascending(host_raster_object& object, const VARIANT& value)
{
    auto rule = rule_of(object);
    if (!rule) return false;
    // A non-boolean is converted, so 0 gives false and any other number gives true.
    if (value.vt == VT_BOOL) return rule->put_ascending(value.boolVal) == S_OK;
    CComVariant flag;
    if (FAILED(VariantChangeType(&flag, &value, 0, VT_BOOL))) return false;
    return rule->put_ascending(flag.boolVal) == S_OK;
}

const std::map<std::u16string, raster_update_handler>& mosaic_update_handlers()
{
    // The keys are the same ones describe_mosaic_rule writes, so every key of a described rule is
    // accepted here.
    static const std::map<std::u16string, raster_update_handler> handlers{
        {u"method", set_mosaic_method},         {u"operator", set_mosaic_operator},
        {u"LockRasterID", set_mosaic_lock_raster_id}, {u"OrderField", set_mosaic_order_field},
        {u"OrderValue", set_mosaic_order_value}, {u"Ascending", set_mosaic_ascending}};
    return handlers;
}

} // namespace tess
