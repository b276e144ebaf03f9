/*
 * Reads a band's statistics into band_statistics_values. It returns false when there are none or
 * the host marks them invalid, so callers can leave them out entirely.
 */
#include "raster/raster_description.h"

#include <limits>

namespace tess {
namespace {

// A value whose read fails is missing: the plain quiet NaN, not R's NA.
double read_or_nan(stelmar::band_statistics* statistics, HRESULT (stelmar::band_statistics::*getter)(double*))
{
    double value = 0;
    // Anything other than S_OK, S_FALSE included, counts as a failed read and gives NaN.
    if ((statistics->*getter)(&value) != S_OK) return std::numeric_limits<double>::quiet_NaN();
    return value;
}

} // namespace

bool read_band_statistics(stelmar::band_statistics* statistics, band_statistics_values& values)
{
    if (!statistics) return false;
    VARIANT_BOOL valid = VARIANT_FALSE;
    statistics->get_valid(&valid);
    // If get_valid itself fails, valid stays VARIANT_FALSE and the statistics count as absent.
    if (valid == VARIANT_FALSE) return false;
    values.maximum = read_or_nan(statistics, &stelmar::band_statistics::get_maximum);
    values.minimum = read_or_nan(statistics, &stelmar::band_statistics::get_minimum);
    values.mean = read_or_nan(statistics, &stelmar::band_statistics::get_mean);
    values.median = read_or_nan(statistics, &stelmar::band_statistics::get_median);
    values.standard_deviation = read_or_nan(statistics, &stelmar::band_statistics::get_standard_deviation);
    LONG skip_x = 0;
    LONG skip_y = 0;
    // If either skip factor fails, both become 0, so the pair is never half read.
    if (statistics->get_skip_factor_x(&skip_x) != S_OK || statistics->get_skip_factor_y(&skip_y) != S_OK)
        skip_x = skip_y = 0;
    values.skip_x = skip_x;
    values.skip_y = skip_y;
    return true;
}

} // namespace tess
