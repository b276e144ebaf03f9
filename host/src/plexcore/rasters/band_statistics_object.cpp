/*
 * Reads a band's GDAL STATISTICS_* metadata items and serves them as a COM band statistics object.
 * make_band_statistics reads all seven items once, and the object keeps that snapshot. Each getter
 * returns its item or fails with a reason naming what is missing, while get_valid reports only
 * whether the four core items are all there. band_has_statistics applies the same four-item test
 * straight to a band.
 */
#include "rasters/band_statistics_object.h"

#include "com_object.h"
#include "datasets/object_support.h"

#include <cpl_string.h>
#include <gdal_priv.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <optional>

namespace host {
namespace {

// An absent or empty item gives nullopt, and any other text is parsed by CPLAtof.
std::optional<double> item_of(GDALRasterBand& band, const char* name)
{
    const char* text = band.GetMetadataItem(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return CPLAtof(text);
}

struct statistics_items {
    std::optional<double> minimum, maximum, mean, deviation, median, skip_x, skip_y;
};

class band_statistics_object final : public com_object<band_statistics_object, stelmar::band_statistics> {
public:
    explicit band_statistics_object(statistics_items items) : items_(items) {}

    HRESULT get_valid(VARIANT_BOOL* valid) override
    {
        if (valid == nullptr) return E_POINTER;
        *valid = items_.minimum && items_.maximum && items_.mean && items_.deviation ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT get_maximum(double* value) override { return put(items_.maximum, value, "maximum"); }
    HRESULT get_minimum(double* value) override { return put(items_.minimum, value, "minimum"); }
    HRESULT get_mean(double* value) override { return put(items_.mean, value, "mean"); }
    HRESULT get_median(double* value) override { return put(items_.median, value, "median"); }
    HRESULT get_standard_deviation(double* value) override { return put(items_.deviation, value, "deviation"); }
    HRESULT get_skip_factor_x(LONG* factor) override { return put_factor(items_.skip_x, factor); }
    HRESULT get_skip_factor_y(LONG* factor) override { return put_factor(items_.skip_y, factor); }

private:
    static HRESULT put(const std::optional<double>& item, double* out, const char* what)
    {
        if (out == nullptr) return E_POINTER;
        // A missing item fails with E_FAIL and leaves *out unchanged.
        if (!item) return report_failure(E_FAIL, std::string("the band's statistics hold no ") + what);
        *out = *item;
        return S_OK;
    }
    static HRESULT put_factor(const std::optional<double>& item, LONG* out)
    {
        if (out == nullptr) return E_POINTER;
        if (!item) return report_failure(E_FAIL, u"the band's statistics hold no skip factor");
        // The item is text in the file: a value no LONG holds is no factor.
        if (!(*item >= 1 && *item <= double(std::numeric_limits<LONG>::max())))
            return report_failure(E_FAIL, "the band's statistics hold no skip factor but " + std::to_string(*item));
        *out = LONG(*item);
        return S_OK;
    }

    statistics_items items_;
};

} // namespace

bool band_has_statistics(GDALRasterBand& band)
{
    // Stops at the first missing item.
    return item_of(band, "STATISTICS_MINIMUM") && item_of(band, "STATISTICS_MAXIMUM") &&
           item_of(band, "STATISTICS_MEAN") && item_of(band, "STATISTICS_STDDEV");
}

HRESULT make_band_statistics(GDALRasterBand& band, stelmar::band_statistics** out)
{
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // The initializers follow the field order of statistics_items: minimum, maximum, mean,
    // deviation, median, then the x and y skip factors.
    const statistics_items items{item_of(band, "STATISTICS_MINIMUM"),     item_of(band, "STATISTICS_MAXIMUM"),
                                 item_of(band, "STATISTICS_MEAN"),        item_of(band, "STATISTICS_STDDEV"),
                                 item_of(band, "STATISTICS_MEDIAN"),      item_of(band, "STATISTICS_SKIPFACTORX"),
                                 item_of(band, "STATISTICS_SKIPFACTORY")};
    return band_statistics_object::create_instance(winc::iid_of<stelmar::band_statistics>(),
                                                   reinterpret_cast<void**>(out), items);
}

} // namespace host
