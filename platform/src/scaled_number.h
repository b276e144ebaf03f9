// A decimal magnitude of up to 96 bits with a power-of-ten scale. CY (scale 4),
// DECIMAL and texts that are exact decimals all take this form, so that their
// conversions to integers and to currency round exactly instead of through double.
#pragma once

#include <cstdint>
#include <string>

namespace winc::detail {

struct scaled_number {
    uint32_t mag[3] = {}; // little-endian 32-bit limbs
    int scale = 0;        // value = mag / 10^scale, 0..28
    bool negative = false;

    bool is_zero() const { return (mag[0] | mag[1] | mag[2]) == 0; }
    bool fits_64() const { return mag[2] == 0; }
    uint64_t low_64() const { return (uint64_t(mag[1]) << 32) | mag[0]; }
};

constexpr int max_decimal_scale = 28;

scaled_number scaled_from(bool negative, uint64_t magnitude, int scale);

// mag = mag * factor + addend; false (and mag unspecified) on overflow.
bool multiply_add(scaled_number& n, uint32_t factor, uint32_t addend);

// Changes the scale, rounding halves to even when digits are dropped; false when
// the value does not fit 96 bits at the new scale (n is then unchanged).
bool rescale(scaled_number& n, int scale);

// Plain decimal text: '-' only for non-zero values, '.' only when a fraction remains,
// no trailing zeros in the fraction.
std::string to_decimal_text(const scaled_number& n);

} // namespace winc::detail
