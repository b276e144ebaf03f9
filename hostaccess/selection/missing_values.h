// The values a column holds where a row has none, as R reads them.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

namespace tess {

// R's integer NA.
inline constexpr int32_t missing_integer = std::numeric_limits<int32_t>::min();

// R's real NA: a NaN with the payload 1954, told apart from other NaNs by R.
inline double missing_real() noexcept
{
    static const double na = std::bit_cast<double>(uint64_t{0x7FF80000000007A2});
    return na;
}

// Coordinates of a missing or empty point are a plain quiet NaN, not NA: the
// R side treats them as the coordinates of an empty point.
inline double missing_coordinate() noexcept
{
    return std::bit_cast<double>(uint64_t{0x7FF8000000000000});
}

} // namespace tess
