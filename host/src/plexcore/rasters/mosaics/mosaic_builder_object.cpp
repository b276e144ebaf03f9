// The stand-in's mosaic builder: the host application's mosaic command, the
// fixtures and the tests make mosaic datasets through it.
#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "rasters/mosaics/mosaic_creation.h"
#include "rasters/pixel_types.h"

#include "stelmar/mosaic_building.h"

#include <stdexcept>

namespace host {
namespace {

// Converts a BSTR to UTF-8. A failed conversion becomes std::invalid_argument naming the setting,
// which create reports as E_INVALIDARG.
std::string text_setting(BSTR text, const char* what)
{
    auto utf8 = utf8_of(text);
    if (!utf8) throw std::invalid_argument(std::string("the ") + what + " is not a valid text");
    return std::move(*utf8);
}

// Accepts only a one-dimensional safe array of BSTRs. Anything else, including a null array, is
// refused before any element is read.
std::vector<std::filesystem::path> member_paths(SAFEARRAY* members)
{
    VARTYPE type = VT_EMPTY;
    if (members == nullptr || SafeArrayGetDim(members) != 1 || FAILED(SafeArrayGetVartype(members, &type)) ||
        type != VT_BSTR)
        throw std::invalid_argument("the members are not a vector of texts");
    // An empty array's upper bound lies below its lower bound, so the loop reads nothing and no
    // path is returned.
    LONG low = 0, high = -1;
    SafeArrayGetLBound(members, 1, &low);
    SafeArrayGetUBound(members, 1, &high);
    std::vector<std::filesystem::path> paths;
    for (LONG i = low; i <= high; ++i) {
        // SafeArrayGetElement hands back a copy of each string, which this CComBSTR frees at the
        // end of every turn.
        CComBSTR text;
        if (FAILED(SafeArrayGetElement(members, &i, &text))) throw std::invalid_argument("a member cannot be read");
        paths.emplace_back(text_setting(text, "member's path"));
    }
    return paths;
}

class mosaic_builder_object final : public com_object<mosaic_builder_object, stelmar::mosaic_building> {
public:
    HRESULT create(BSTR gdb, BSTR name, SAFEARRAY* members, LONG method, LONG operator_code, BSTR lock_ids,
                   BSTR order_field, VARIANT order_value, VARIANT_BOOL ascending, VARIANT nodata) override
    {
        return guarded([&] {
            try {
                new_mosaic spec;
                spec.gdb = text_setting(gdb, "geodatabase's path");
                spec.name = text_setting(name, "mosaic's name");
                spec.members = member_paths(members);
                spec.rule.method = method;
                spec.rule.operator_code = operator_code;
                spec.rule.lock_ids = text_setting(lock_ids, "lock raster ids");
                spec.rule.order_field = text_setting(order_field, "order field");
                // The order value may be a text, anything number_of reads as a number, or
                // empty/null to leave it unset. Any other variant type is refused.
                if (order_value.vt == VT_BSTR) spec.rule.order = text_setting(order_value.bstrVal, "order value");
                else if (const auto number = number_of(order_value)) spec.rule.order = *number;
                else if (order_value.vt != VT_EMPTY && order_value.vt != VT_NULL)
                    throw std::invalid_argument("the order value must be a number or a text");
                spec.rule.ascending = ascending != VARIANT_FALSE;
                // An empty or null NoData leaves the mosaic without one; any other variant must
                // read as a number.
                if (nodata.vt != VT_EMPTY && nodata.vt != VT_NULL) {
                    spec.nodata = number_of(nodata);
                    if (!spec.nodata) throw std::invalid_argument("NoData must be a number");
                }
                create_mosaic(spec);
                return S_OK;
            } catch (const std::invalid_argument& refused) {
                // Only refused settings become E_INVALIDARG here. Any other exception from
                // create_mosaic goes on to guarded.
                return report_failure(E_INVALIDARG, refused.what());
            }
        });
    }
};

} // namespace
} // namespace host

namespace plexcore {

// Makes a builder and hands back, in `object`, the interface `riid` asks for.
HRESULT create_mosaic_builder(REFIID riid, void** object)
{
    return host::mosaic_builder_object::create_instance(riid, object);
}

} // namespace plexcore
