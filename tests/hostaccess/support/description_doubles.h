// Doubles of what the raster descriptions read: band statistics and colour
// maps whose answers a test sets, bands, rasters and raster datasets with
// every role the descriptions ask for (narrow them with answer_only).
#pragma once

#include "dataset_doubles.h"
#include "raster_doubles.h"

#include "stelmar/colormap_access.h"
#include "stelmar/mosaic_dataset.h"
#include "stelmar/raster.h"
#include "stelmar/raster_band.h"
#include "stelmar/raster_dataset.h"
#include "stelmar/raster_function.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tess::testing {

// Each statistic getter reads `values` and `answers` at the same enum index, so a test can change
// one statistic's number or make only that getter fail. The skip factors have their own fields,
// and reads of the y factor are counted.
class fake_statistics final : public fake_com<stelmar::band_statistics> {
public:
    // Indexes into `values` and `answers`. With the defaults, maximum is 9, minimum 1, mean 5,
    // median 4 and deviation 2.
    enum value { maximum, minimum, mean, median, deviation };

    // The comma expression writes the flag and then yields S_OK, so this getter never fails.
    HRESULT get_valid(VARIANT_BOOL* flag) override { return *flag = valid ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }
    HRESULT get_maximum(double* v) override { return read(maximum, v); }
    HRESULT get_minimum(double* v) override { return read(minimum, v); }
    HRESULT get_mean(double* v) override { return read(mean, v); }
    HRESULT get_median(double* v) override { return read(median, v); }
    HRESULT get_standard_deviation(double* v) override { return read(deviation, v); }
    // The out value is written before `skip_x_answer` is returned, so a caller gets `skip_x` even
    // when the answer is a failure code.
    HRESULT get_skip_factor_x(LONG* v) override { return *v = skip_x, skip_x_answer; }
    // The read is counted first, so `skip_y_reads` shows every request for the y factor, including
    // those answered with a failure.
    HRESULT get_skip_factor_y(LONG* v) override { return ++skip_y_reads, *v = skip_y, skip_y_answer; }

    bool valid = true;
    std::array<double, 5> values = {9, 1, 5, 4, 2};
    // The answers are separate from `values`, so setting answers[mean] to a failure still leaves
    // `values[mean]` in the out parameter.
    std::array<HRESULT, 5> answers = {S_OK, S_OK, S_OK, S_OK, S_OK};
    LONG skip_x = 2, skip_y = 3;
    HRESULT skip_x_answer = S_OK, skip_y_answer = S_OK;
    int skip_y_reads = 0;

private:
    // Writes the out value before returning the answer, so a failing answer still hands out the
    // number.
    HRESULT read(value which, double* out)
    {
        *out = values[which];
        return answers[which];
    }
};

// Hands out a copy of `colors` with whatever `answer` holds; the copy is made even when `answer`
// is a failure. Writing colours is refused.
class fake_colors final : public fake_com<stelmar::colormap> {
public:
    HRESULT get_colors(VARIANT* out) override
    {
        // VariantCopy clears its destination first, so the out parameter must be initialised or
        // that clear would act on garbage.
        VariantInit(out);
        VariantCopy(out, &colors);
        // The result of VariantCopy is dropped; only `answer` decides what the caller sees.
        return answer;
    }
    HRESULT put_colors(VARIANT) override { return E_NOTIMPL; }

    // VT_ARRAY|VT_I4 of the words.
    void set_words(const std::vector<LONG>& words)
    {
        CComSafeArray<LONG> array(ULONG(words.size()));
        for (std::size_t i = 0; i < words.size(); ++i) array.GetAt(LONG(i)) = words[i];
        // Clearing first releases any array from an earlier call before the new one replaces it.
        colors.Clear();
        colors.vt = VT_ARRAY | VT_I4;
        // Detach moves ownership of the array into the variant; otherwise the CComSafeArray
        // destructor would destroy the array that `parray` points to.
        colors.parray = array.Detach();
    }

    // Empty until set_words is called or a test assigns it.
    CComVariant colors;
    HRESULT answer = S_OK;
};

// The raster properties every described object offers, from fields.
template <class First, class... Rest>
class fake_with_props : public fake_com<First, stelmar::raster_props, Rest...> {
public:
    // The getters answer from the public fields below, and every setter refuses with E_NOTIMPL.
    HRESULT get_height(LONG* v) override { return *v = rows, S_OK; }
    HRESULT put_height(LONG) override { return E_NOTIMPL; }
    HRESULT get_width(LONG* v) override { return *v = columns, S_OK; }
    HRESULT put_width(LONG) override { return E_NOTIMPL; }
    // Never has a spatial reference; the out pointer is nulled and S_FALSE returned.
    HRESULT get_spatial_reference(stelmar::spatial_reference** out) override { return *out = nullptr, S_FALSE; }
    HRESULT put_spatial_reference(stelmar::spatial_reference*) override { return E_NOTIMPL; }
    HRESULT get_extent(stelmar::envelope** out) override { return hand_out(extent, out, S_FALSE); }
    HRESULT put_extent(stelmar::envelope*) override { return E_NOTIMPL; }
    HRESULT get_pixel_type(LONG* v) override { return *v = pixel_type, S_OK; }
    HRESULT put_pixel_type(LONG) override { return E_NOTIMPL; }
    HRESULT get_nodata(VARIANT* v) override
    {
        VariantInit(v);
        // Returns VariantCopy's own result, so a failed copy reaches the caller. `nodata` starts
        // empty.
        return VariantCopy(v, &nodata);
    }
    HRESULT put_nodata(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_cell_size(stelmar::point** out) override
    {
        *out = nullptr;
        // With `cell_size` unset the caller gets null and S_FALSE. Set to {30, 10}, it gets a
        // point whose x is 30 and y is 10.
        if (!cell_size) return S_FALSE;
        auto point = make<fake_cell_pair>();
        point->x = (*cell_size)[0];
        point->y = (*cell_size)[1];
        return give<stelmar::point>(point, out);
    }

    // Default size is 4 rows by 5 columns.
    LONG rows = 4, columns = 5, pixel_type = 9;
    CComVariant nodata;
    CComPtr<stelmar::envelope> extent;
    std::optional<std::array<double, 2>> cell_size;
};

class fake_described_band final : public fake_with_props<stelmar::raster_band> {
public:
    // A `name` set to nullopt makes this return a null BSTR, still with S_OK.
    HRESULT get_name(BSTR* out) override { return *out = name ? copy_bstr(*name) : nullptr, S_OK; }
    HRESULT get_band_number(LONG* v) override { return *v = 1, S_OK; }
    HRESULT get_representation(LONG* v) override { return *v = representation, S_OK; }
    // The has-flags follow whether `colors` and `statistics` are set, so they always agree with
    // what the matching getters hand out.
    HRESULT get_has_colormap(VARIANT_BOOL* v) override { return *v = colors ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }
    HRESULT get_has_statistics(VARIANT_BOOL* v) override
    {
        return *v = statistics ? VARIANT_TRUE : VARIANT_FALSE, S_OK;
    }
    HRESULT get_statistics(stelmar::band_statistics** out) override { return hand_out(statistics, out, S_FALSE); }
    HRESULT get_colormap(stelmar::colormap** out) override { return hand_out(colors, out, S_FALSE); }

    std::optional<std::u16string> name = u"Band_1";
    LONG representation = 1;
    CComPtr<stelmar::band_statistics> statistics;
    CComPtr<stelmar::colormap> colors;
};

// A band collection over a list of bands; a null entry is a band the
// collection does not give.
inline HRESULT band_at(const std::vector<fake_ptr<fake_described_band>>& bands, LONG index, stelmar::raster_band** out)
{
    *out = nullptr;
    // With two bands, index 2 or -1 gives E_INVALIDARG. The sign is tested before the index is
    // converted to size_t.
    if (index < 0 || std::size_t(index) >= bands.size()) return E_INVALIDARG;
    // A null entry answers S_FALSE with a null band.
    if (!bands[std::size_t(index)]) return S_FALSE;
    return give<stelmar::raster_band>(bands[std::size_t(index)], out);
}

class fake_described_raster final
    : public fake_with_props<stelmar::raster, stelmar::raster_band_collection, stelmar::colormap_access> {
public:
    HRESULT get_resampling(LONG* v) override { return *v = resampling, S_OK; }
    HRESULT put_resampling(LONG) override { return E_NOTIMPL; }
    HRESULT create_pixel_block(stelmar::point*, stelmar::pixel_block** out) override
    {
        return *out = nullptr, E_NOTIMPL;
    }
    HRESULT read(stelmar::point*, stelmar::pixel_block*) override { return E_NOTIMPL; }

    // `band_count`, when set, overrides the list length. For example, with `band_count` 3 and two
    // bands, get_item(2) still gives E_INVALIDARG, so a count can disagree with the bands actually
    // given.
    HRESULT get_count(LONG* v) override { return *v = band_count ? *band_count : LONG(bands.size()), S_OK; }
    HRESULT get_item(LONG index, stelmar::raster_band** out) override { return band_at(bands, index, out); }
    HRESULT append(stelmar::raster_band*) override { return E_NOTIMPL; }

    HRESULT get_raster_dataset(IUnknown** out) override { return *out = nullptr, S_FALSE; }
    HRESULT get_colormap(stelmar::colormap** out) override { return hand_out(colors, out, S_FALSE); }
    HRESULT put_colormap(stelmar::colormap*) override { return E_NOTIMPL; }
    HRESULT get_attribute_table(stelmar::table** out) override { return *out = nullptr, S_FALSE; }

    LONG resampling = 2;
    std::vector<fake_ptr<fake_described_band>> bands;
    std::optional<LONG> band_count;
    CComPtr<stelmar::colormap> colors;
};

class fake_described_dataset final
    : public fake_with_props<stelmar::raster_dataset, stelmar::geodataset, stelmar::raster_band_collection,
                             stelmar::raster_pyramids, stelmar::raster_blocks, stelmar::function_raster_dataset,
                             stelmar::mosaic_dataset> {
public:
    HRESULT create_raster(stelmar::raster** out) override { return *out = nullptr, E_NOTIMPL; }
    HRESULT get_format(BSTR* out) override { return *out = format ? copy_bstr(*format) : nullptr, S_OK; }
    HRESULT get_sensor_type(BSTR* out) override { return *out = sensor ? copy_bstr(*sensor) : nullptr, S_OK; }
    HRESULT get_compression_type(BSTR* out) override
    {
        return *out = compression ? copy_bstr(*compression) : nullptr, S_OK;
    }

    // Overrides the inherited extent getter. It copies `dataset_extent` when set and always
    // returns `extent_answer`, so a test can pair a failure with an extent or S_OK with none.
    HRESULT get_extent(stelmar::envelope** out) override
    {
        *out = nullptr;
        if (dataset_extent) dataset_extent.CopyTo(out);
        return extent_answer;
    }

    // Unlike the raster double, the count here always equals the list length.
    HRESULT get_count(LONG* v) override { return *v = LONG(bands.size()), S_OK; }
    HRESULT get_item(LONG index, stelmar::raster_band** out) override { return band_at(bands, index, out); }
    HRESULT append(stelmar::raster_band*) override { return E_NOTIMPL; }

    // Pyramids count as present only when `levels` is above zero.
    HRESULT get_present(VARIANT_BOOL* v) override { return *v = levels > 0 ? VARIANT_TRUE : VARIANT_FALSE, S_OK; }
    HRESULT get_levels(LONG* v) override { return *v = levels, S_OK; }
    // The minimum size is always x 3, y 2.
    HRESULT get_minimum_size(stelmar::point** out) override
    {
        auto point = make<fake_cell_pair>();
        point->x = 3, point->y = 2;
        return give<stelmar::point>(point, out);
    }
    HRESULT get_resampling(LONG* v) override { return *v = 0, S_OK; }
    HRESULT build_pyramids(LONG, LONG) override { return E_NOTIMPL; }

    HRESULT get_block_width(LONG* v) override { return *v = 256, S_OK; }
    HRESULT get_block_height(LONG* v) override { return *v = 128, S_OK; }

    HRESULT get_function(stelmar::raster_function** out) override { return hand_out(function, out, S_FALSE); }
    HRESULT get_catalog(stelmar::feature_class** out) override { return *out = nullptr, S_FALSE; }
    HRESULT get_mosaic_rule(stelmar::mosaic_rule** out) override { return hand_out(rule, out, S_FALSE); }

    // `sensor` starts unset, so its getter returns a null BSTR. Format and compression start with
    // values.
    std::optional<std::u16string> format = u"TIFF", sensor, compression = u"LZW";
    CComPtr<stelmar::envelope> dataset_extent;
    HRESULT extent_answer = S_OK;
    std::vector<fake_ptr<fake_described_band>> bands;
    LONG levels = 0;
    CComPtr<stelmar::raster_function> function;
    CComPtr<stelmar::mosaic_rule> rule;
};

// A raster function with texts of its own and no mosaic rule.
class fake_plain_function final : public fake_com<stelmar::raster_function> {
public:
    // Always valid. `read` succeeds without touching the block, and the name and description are
    // fixed.
    HRESULT get_valid(VARIANT_BOOL* v) override { return *v = VARIANT_TRUE, S_OK; }
    HRESULT read(stelmar::point*, stelmar::raster*, stelmar::pixel_block*) override { return S_OK; }
    HRESULT get_name(BSTR* out) override { return *out = copy_bstr(u"Stretch"), S_OK; }
    HRESULT get_description(BSTR* out) override { return *out = copy_bstr(u"A stretch"), S_OK; }
};

} // namespace tess::testing
