/*
 * Implements arithmetic on a decimal value held as a 96-bit magnitude in three little-endian
 * 32-bit limbs, plus a power-of-ten scale and a sign. multiply_add and divide walk the limbs in
 * opposite directions and carry 32 bits between them. rescale uses them to move to another scale,
 * rounding halves to even, and to_decimal_text divides by ten repeatedly to produce the digits.
 */
#include "scaled_number.h"

#include <algorithm>

namespace winc::detail {

namespace {

// Divides in place from the most significant limb down, carrying each remainder into the next
// 64-bit part, and returns the final remainder; divisor must be non-zero.
uint32_t divide(uint32_t (&mag)[3], uint32_t divisor)
{
    uint64_t rest = 0;
    for (int i = 2; i >= 0; --i) {
        uint64_t part = (rest << 32) | mag[i];
        mag[i] = uint32_t(part / divisor);
        rest = part % divisor;
    }
    return uint32_t(rest);
}

bool is_zero(const uint32_t (&mag)[3]) { return (mag[0] | mag[1] | mag[2]) == 0; }

} // namespace

scaled_number scaled_from(bool negative, uint64_t magnitude, int scale)
{
    scaled_number n;
    n.mag[0] = uint32_t(magnitude);
    n.mag[1] = uint32_t(magnitude >> 32);
    n.scale = scale;
    n.negative = negative;
    return n;
}

bool multiply_add(scaled_number& n, uint32_t factor, uint32_t addend)
{
    uint64_t carry = addend;
    // Runs from the least significant limb so the carry moves upward; any carry left after the top
    // limb means the result needs more than 96 bits.
    for (uint32_t& limb : n.mag) {
        uint64_t part = uint64_t(limb) * factor + carry;
        limb = uint32_t(part);
        carry = part >> 32;
    }
    return carry == 0;
}

bool rescale(scaled_number& n, int scale)
{
    // Works on a copy so that n stays unchanged when scaling up overflows.
    scaled_number out = n;
    while (out.scale < scale) {
        if (!multiply_add(out, 10, 0)) return false;
        ++out.scale;
    }
    if (out.scale > scale) {
        uint32_t last = 0;   // the most significant dropped digit
        bool sticky = false; // any non-zero digit below it
        while (out.scale > scale) {
            // The previously dropped digit goes into sticky before the next is taken, so last ends
            // as the highest dropped digit; e.g. 12350 at scale 4 to scale 2 drops 0 then 5,
            // leaves 123, and the odd 3 rounds up to 124.
            sticky = sticky || last != 0;
            last = divide(out.mag, 10);
            --out.scale;
        }
        bool odd = (out.mag[0] & 1) != 0;
        if (last > 5 || (last == 5 && (sticky || odd))) multiply_add(out, 1, 1); // cannot overflow after a division
    }
    n = out;
    return true;
}

std::string to_decimal_text(const scaled_number& n)
{
    uint32_t mag[3] = {n.mag[0], n.mag[1], n.mag[2]};
    std::string digits; // least significant first
    do {
        // The do-while gives zero one digit; padding then makes scale+1 digits so one precedes the
        // point, e.g. 5 at scale 2 prints 0.05.
        digits.push_back(char('0' + divide(mag, 10)));
    } while (!is_zero(mag));
    while (int(digits.size()) <= n.scale) digits.push_back('0');

    // Trailing fraction zeros are the leading characters of the reversed digits.
    int fraction = n.scale;
    size_t skip = 0;
    while (fraction > 0 && digits[skip] == '0') {
        ++skip;
        --fraction;
    }
    std::string text;
    // A zero magnitude prints no sign, even when negative is set.
    if (n.negative && !n.is_zero()) text.push_back('-');
    // Emits from the most significant digit; e.g. 1500 at scale 3 gives digits 0051, skip 2,
    // fraction 1, text 1.5.
    for (size_t i = digits.size(); i-- > skip;) {
        text.push_back(digits[i]);
        if (i - skip == size_t(fraction) && fraction > 0) text.push_back('.');
    }
    return text;
}

} // namespace winc::detail
