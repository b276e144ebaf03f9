/*
 * Sets a raster's properties from named R arguments. apply_raster_properties reads "sr", "extent"
 * and "colormap" into typed values, then hands them and each entry the map lists to one
 * property_setter. The setter keeps only the outcome of the latest request and warns on each
 * refusal. update_properties, behind raster_update, applies the arguments, drops the raster's
 * cached block and returns the outcome as an R logical, or R NULL when the raster handle is no
 * longer live.
 */
#include "routines/raster/raster_properties.h"

#include "entry/routines.h"
#include "handles/method_forwarders.h"
#include "r/r_to_variant.h"
#include "r/r_warning.h"

#include "winc/atl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess::r {
namespace {

constexpr const char* incorrect_parameter = "incorrect parameter: ";

// Each colour of three bytes (red, green, blue) as one word, red lowest.
CComVariant colormap_words(const std::vector<uint8_t>& bytes)
{
    // Bytes past the last full triple are ignored, so seven bytes give two colours. The triple
    // 255, 0, 16 packs to 255 | 0 << 8 | 16 << 16 = 1048831.
    const ULONG colours = static_cast<ULONG>(bytes.size() / 3);
    CComSafeArray<int32_t> words(colours);
    for (ULONG i = 0; i < colours; ++i)
        words[static_cast<LONG>(i)] = bytes[3 * i] | bytes[3 * i + 1] << 8 | bytes[3 * i + 2] << 16;
    CComVariant value;
    value.vt = VT_ARRAY | VT_I4;
    value.parray = words.Detach();
    return value;
}

class property_setter {
public:
    explicit property_setter(raster_object& raster) : raster_(raster) {}

    void set_sr(const sr_spec& sr) { record(raster_.set_sr(sr), "sr"); }
    void update(const std::string& name, const VARIANT& value) { record(raster_.update(name, value), name); }
    bool result() const { return result_; }

private:
    void record(bool accepted, const std::string& name)
    {
        // Overwritten on each request, so an early refusal followed by an acceptance still ends
        // true.
        result_ = accepted;
        if (!accepted) raise_r_warning(incorrect_parameter + name);
    }

    raster_object& raster_;
    bool result_ = false;
};

SEXP update_properties(raster_wrapper& wrapper, SEXP arguments)
{
    if (!wrapper.raster) return R_NilValue;
    named_args properties = named_args_from_pairlist(arguments);
    const bool applied = apply_raster_properties(wrapper, properties);
    // The block kept from the last read holds cells under the old settings
    // (a mosaic rule, NoData, the extent); the next read must fetch anew.
    wrapper.raster->release_block();
    return Rf_ScalarLogical(applied ? TRUE : FALSE);
}

} // namespace

bool apply_raster_properties(raster_wrapper& wrapper, named_args& properties)
{
    // Checked before the handle, so an empty map is true even with no live raster.
    if (properties.empty()) return true;
    if (!wrapper.raster) return false;
    std::vector<uint8_t> colormap;
    std::vector<double> extent;
    sr_spec sr;
    const bool has_colormap = properties.find(named_arg{&colormap, "colormap"}) == arg_found;
    const bool has_extent = properties.find(named_arg{&extent, "extent"}) == arg_found;
    const bool has_sr = properties.find(named_arg{&sr, "sr"}) == arg_found;

    property_setter setter(*wrapper.raster);
    if (has_sr) setter.set_sr(sr);
    // An extent of any length other than four is skipped with no warning, and the result is left
    // as it was.
    if (has_extent && extent.size() == 4) {
        // The host reads the four doubles where they lie.
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_R8 | VT_BYREF;
        value.pdblVal = extent.data();
        setter.update("extent", value);
    }
    // Fewer than three bytes make no colour, so no colormap request is sent.
    if (has_colormap && colormap.size() >= 3) setter.update("colormap", colormap_words(colormap));
    for (const auto& [name, argument] : properties.entries()) {
        CComVariant value;
        if (!r_value_to_variant(argument, value, true)) continue;
        setter.update(name, value);
    }
    return setter.result();
}

SEXP routines::raster_update(SEXP object, SEXP arguments)
{
    return forward_to_raster(object, update_properties, arguments);
}

} // namespace tess::r
