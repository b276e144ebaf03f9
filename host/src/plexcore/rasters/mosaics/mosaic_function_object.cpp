/*
 * Exposes an opened mosaic as a COM raster function that also carries a mosaic rule. The object
 * copies the definition's rule when made, and every setter edits only that copy, so the rule
 * shapes later reads without changing what is stored. A COM read turns the target raster into a
 * mosaic_target and a band list through target_of and bands_of, while read_mosaic_view builds the
 * same target from a host raster_view. Both paths meet in read_cells, which checks each band
 * against the source's band store before read_mosaic fills the block.
 */
#include "rasters/mosaics/mosaic_function.h"

#include "com_object.h"
#include "datasets/object_support.h"
#include "datasets/text_out.h"
#include "rasters/mosaics/mosaic_cells.h"
#include "rasters/pixel_types.h"
#include "rasters/raster_view.h"

#include "stelmar/raster.h"
#include "stelmar/raster_band.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {
namespace {

// The reading settings of a host raster, through its interfaces.
mosaic_target target_of(stelmar::raster* raster)
{
    CComQIPtr<stelmar::raster_props> props(raster);
    if (!props) throw std::runtime_error("the raster has no properties to mosaic onto");
    mosaic_target target;
    LONG rows = 0, columns = 0;
    props->get_height(&rows);
    props->get_width(&columns);
    target.grid.rows = int(rows);
    target.grid.columns = int(columns);
    CComPtr<stelmar::envelope> extent;
    if (FAILED(props->get_extent(&extent)) || !extent ||
        FAILED(extent->query_coords(&target.grid.xmin, &target.grid.ymin, &target.grid.xmax, &target.grid.ymax)))
        throw std::runtime_error("the raster has no extent to mosaic onto");
    props->get_spatial_reference(&target.reference);
    CComVariant nodata;
    // NoData is set only when the getter succeeds; number_of leaves it empty for a VARIANT outside
    // its eight numeric types, such as VT_EMPTY.
    if (SUCCEEDED(props->get_nodata(&nodata))) target.nodata = number_of(nodata);
    raster->get_resampling(&target.resampling);
    return target;
}

// The bands of a host raster, through its band collection.
std::vector<band_ref> bands_of(stelmar::raster* raster)
{
    CComQIPtr<stelmar::raster_band_collection> collection(raster);
    if (!collection) throw std::runtime_error("the raster has no bands to mosaic onto");
    LONG count = 0;
    collection->get_count(&count);
    std::vector<band_ref> bands;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<stelmar::raster_band> band;
        std::optional<band_ref> ref;
        // A band that cannot be fetched and one ref_of_band does not recognise fail alike; the
        // message counts from 1, so index 0 reports as band 1.
        if (SUCCEEDED(collection->get_item(i, &band))) ref = ref_of_band(band);
        if (!ref) throw std::runtime_error("the raster's band " + std::to_string(i + 1) + " is not one of this host's");
        bands.push_back(std::move(*ref));
    }
    return bands;
}

// Being in an anonymous namespace, only objects made by make_mosaic_function pass
// read_mosaic_view's dynamic_cast. It shares source_, and with it the member cache, with the
// mosaic's other objects, but keeps its own rule_.
class mosaic_function_object final
    : public com_object<mosaic_function_object, stelmar::raster_function, stelmar::mosaic_rule> {
public:
    explicit mosaic_function_object(std::shared_ptr<mosaic_source> source)
        : source_(std::move(source)), rule_(source_->definition().rule)
    {
    }

    // The raster's planes hold the mosaic's bands it was given, in its order.
    void read_cells(mosaic_target target, const std::vector<band_ref>& bands, int x, int y, const block_cells& block)
    {
        // target arrives by value, so refilling its bands never reaches the caller. Each band's
        // store must be the very shared_ptr the source holds; plane order follows the given order,
        // so bands numbered 3 then 1 put band 3 in plane 0.
        target.bands.clear();
        for (std::size_t p = 0; p < bands.size(); ++p) {
            if (bands[p].store != source_->bands())
                throw std::runtime_error("the raster's band " + std::to_string(p + 1) + " is not one of the mosaic " +
                                         source_->name());
            target.bands.push_back(bands[p].number);
        }
        read_mosaic(*source_, rule_, target, x, y, block);
    }

    // function
    HRESULT get_valid(VARIANT_BOOL* valid) override
    {
        if (valid == nullptr) return E_POINTER;
        try {
            // Valid means every member in the catalog opens; member caches each one. Any
            // exception, such as a catalog that no longer reads or a missing member file, answers
            // VARIANT_FALSE, and the call still returns S_OK.
            for (const mosaic_item& item : read_mosaic_items(source_->gdb(), source_->definition(), "", std::nullopt))
                source_->member(item.raster);
            *valid = VARIANT_TRUE;
        } catch (const std::exception&) {
            *valid = VARIANT_FALSE;
        }
        return S_OK;
    }
    HRESULT read(stelmar::point* corner, stelmar::raster* view, stelmar::pixel_block* block) override
    {
        return guarded([&] {
            double x = 0, y = 0;
            if (!coords_of(corner, x, y)) return report_failure(E_INVALIDARG, u"the corner has no coordinates");
            if (view == nullptr) return report_failure(E_INVALIDARG, u"a mosaic reads onto a raster");
            // Coordinates are floored, not truncated: a corner at (-0.5, 2.7) reads from cell (-1,
            // 2), where int() would give (0, 2). A block not made by make_pixel_block yields empty
            // block_cells.
            read_cells(target_of(view), bands_of(view), int(std::floor(x)), int(std::floor(y)), cells_of_block(block));
            return S_OK;
        });
    }
    HRESULT get_name(BSTR* name) override { return put_utf8(source_->definition().function_name, name); }
    HRESULT get_description(BSTR* description) override
    {
        return put_utf8(source_->definition().function_description, description);
    }

    // rule
    HRESULT get_method(LONG* method) override { return put_long(rule_.method, method); }
    HRESULT put_method(LONG method) override
    {
        // A rejected method leaves the rule as it was.
        if (!is_mosaic_method(method)) return report_failure(E_INVALIDARG, u"mosaic methods are 0 to 7");
        rule_.method = method;
        return S_OK;
    }
    HRESULT get_operator(LONG* code) override { return put_long(rule_.operator_code, code); }
    HRESULT put_operator(LONG code) override
    {
        if (!is_mosaic_operator(code)) return report_failure(E_INVALIDARG, u"mosaic operators are 1 to 7 and 64");
        rule_.operator_code = code;
        return S_OK;
    }
    HRESULT get_lock_raster_ids(BSTR* ids) override { return put_utf8(rule_.lock_ids, ids); }
    HRESULT put_lock_raster_ids(BSTR ids) override { return put_text_setting(ids, rule_.lock_ids); }
    HRESULT get_order_field(BSTR* field) override { return put_utf8(rule_.order_field, field); }
    HRESULT put_order_field(BSTR field) override { return put_text_setting(field, rule_.order_field); }
    HRESULT get_order_value(VARIANT* value) override
    {
        if (value == nullptr) return E_POINTER;
        VariantInit(value);
        // With no order value the VARIANT stays VT_EMPTY from VariantInit; vt is set only after
        // the allocation succeeds, so an out-of-memory return leaves an empty VARIANT.
        if (const double* number = std::get_if<double>(&rule_.order)) {
            value->vt = VT_R8;
            value->dblVal = *number;
        } else if (const std::string* text = std::get_if<std::string>(&rule_.order)) {
            const std::u16string wide = widen_lossy(*text);
            value->bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
            if (value->bstrVal == nullptr) return E_OUTOFMEMORY;
            value->vt = VT_BSTR;
        }
        return S_OK;
    }
    HRESULT put_order_value(VARIANT value) override
    {
        // BSTR is tested before number_of so text is never taken as a number; anything neither
        // empty, text nor one of number_of's types, such as VT_BOOL, is refused and the old value
        // kept.
        if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
            rule_.order = std::monostate{};
        } else if (value.vt == VT_BSTR) {
            const auto text = utf8_of(value.bstrVal);
            if (!text) return report_failure(E_INVALIDARG, u"the order value is not a valid text");
            rule_.order = *text;
        } else if (const auto number = number_of(value)) {
            rule_.order = *number;
        } else {
            return report_failure(E_INVALIDARG, u"the order value must be a number or a text");
        }
        return S_OK;
    }
    HRESULT get_ascending(VARIANT_BOOL* ascending) override { return put_bool(rule_.ascending, ascending); }
    HRESULT put_ascending(VARIANT_BOOL ascending) override
    {
        // Any nonzero VARIANT_BOOL counts as ascending, not only VARIANT_TRUE.
        rule_.ascending = ascending != VARIANT_FALSE;
        return S_OK;
    }

private:
    // A BSTR that does not convert to UTF-8 is refused and the setting keeps its old value.
    static HRESULT put_text_setting(BSTR text, std::string& setting)
    {
        const auto utf8 = utf8_of(text);
        if (!utf8) return report_failure(E_INVALIDARG, u"the setting is not a valid text");
        setting = *utf8;
        return S_OK;
    }

    std::shared_ptr<mosaic_source> source_;
    mosaic_rule_settings rule_;
};

} // namespace

HRESULT make_mosaic_function(std::shared_ptr<mosaic_source> source, stelmar::raster_function** out)
{
    return mosaic_function_object::create_instance(winc::iid_of<stelmar::raster_function>(),
                                                   reinterpret_cast<void**>(out), std::move(source));
}

void read_mosaic_view(stelmar::raster_function* function, const raster_view& view, int x, int y,
                      const block_cells& block)
{
    // The target takes the view's grid, reference and resampling as they are and its effective
    // NoData; read_cells then fills in its band numbers.
    auto* mosaic = dynamic_cast<mosaic_function_object*>(function);
    if (mosaic == nullptr) throw std::runtime_error("the raster's function is not one of this host's mosaics");
    mosaic_target target;
    target.grid = view.grid;
    target.reference = view.reference;
    target.resampling = view.resampling;
    target.nodata = view.effective_nodata();
    mosaic->read_cells(target, view.bands, x, y, block);
}

} // namespace host
