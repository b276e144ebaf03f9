// VariantChangeType: the conversion matrix between the scalar Automation types.
//
// A source is first read into a `scalar` (by-reference forms dereferenced), then
// written as the target type into a fresh VARIANT. Only when that succeeded is
// the old destination cleared and replaced, so a failed conversion leaves the
// destination (and an in-place source) exactly as it was.
#include "number_text.h"
#include "scaled_number.h"
#include "winc/variant.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace {

using namespace winc::detail;

// A source value read into one of a few kinds; only the fields that belong to k are set. text is a
// view into the source BSTR, not a copy, so it is valid only while the source is.
struct scalar {
    enum class kind { empty, boolean, signed_integer, unsigned_integer, real, scaled, text, error };
    kind k = kind::empty;
    bool b = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    bool single = false; // a VT_R4 source: formatted with a float's 7 digits
    bool date = false;   // a VT_DATE source: no text form yet
    scaled_number s;
    std::u16string_view text;
    SCODE scode = 0;
};

// The base types the matrix accepts as a type code. VT_UNKNOWN and VT_DISPATCH pass here but
// read_scalar turns them away with DISP_E_TYPEMISMATCH.
bool is_scalar_type(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4:
    case VT_INT: case VT_UINT: case VT_I8: case VT_UI8: case VT_R4: case VT_R8: case VT_DATE: case VT_BOOL:
    case VT_BSTR: case VT_CY: case VT_DECIMAL: case VT_ERROR: case VT_UNKNOWN: case VT_DISPATCH:
        return true;
    default:
        return false;
    }
}

// The type codes a VARIANT may carry; any other code is DISP_E_BADVARTYPE.
bool is_variant_type(VARTYPE vt)
{
    // Only VT_ARRAY and VT_BYREF may modify a base. VT_RECORD is allowed plain or by reference,
    // VT_VARIANT only with a modifier, VT_EMPTY and VT_NULL only plain; VT_BYREF|VT_VARIANT
    // passes, bare VT_VARIANT and VT_ARRAY|VT_NULL fail.
    VARTYPE base = vt & VT_TYPEMASK;
    VARTYPE modifiers = vt & ~VT_TYPEMASK;
    if (modifiers & ~(VT_ARRAY | VT_BYREF)) return false;
    if (base == VT_RECORD) return !(modifiers & VT_ARRAY);
    if (base == VT_VARIANT) return modifiers != 0;
    if (base == VT_EMPTY || base == VT_NULL) return modifiers == 0;
    return is_scalar_type(base);
}

// The bytes copied from behind a by-reference pointer; DECIMAL is copied separately, and any type
// with 0 here is a type mismatch.
size_t by_reference_size(VARTYPE base)
{
    switch (base) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_DATE: case VT_CY: return 8;
    case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    default: return 0;
    }
}

// A non-owning view of what a by-reference source points to, so that the rest
// of the matrix sees plain values.
HRESULT dereference(const VARIANT& src, VARIANT& view)
{
    // view is a plain copy that owns nothing and is never cleared.
    view = src;
    if (!(src.vt & VT_BYREF)) return S_OK;
    if (!src.byref) return E_INVALIDARG;
    VARTYPE base = src.vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        const VARIANT& inner = *src.pvarVal;
        // The inner VARIANT may itself refer to a plain type, which the recursive call follows,
        // but not to another VARIANT, so the recursion ends after at most two levels.
        if (inner.vt == (VT_BYREF | VT_VARIANT) || !is_variant_type(inner.vt)) return DISP_E_BADVARTYPE;
        return dereference(inner, view);
    }
    if (base & VT_ARRAY) {
        view.vt = base;
        view.parray = *src.pparray;
    } else if (base == VT_DECIMAL) {
        view.decVal = *src.pdecVal; // overlays vt, so set it afterwards
        view.vt = VT_DECIMAL;
    } else if (size_t size = by_reference_size(base)) {
        view.vt = base;
        // llVal is zeroed first because the narrow members share the union's first bytes with it:
        // a 2-byte VT_I2 then leaves the remaining bytes zero.
        view.llVal = 0;
        std::memcpy(&view.llVal, src.byref, size);
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

HRESULT read_scalar(const VARIANT& v, scalar& out)
{
    using kind = scalar::kind;
    auto set_signed = [&](int64_t i) { out.k = kind::signed_integer; out.i = i; };
    auto set_unsigned = [&](uint64_t u) { out.k = kind::unsigned_integer; out.u = u; };
    switch (v.vt) {
    case VT_EMPTY: out.k = kind::empty; break;
    // The cast to signed char makes the value sign-extend whether or not plain char is signed.
    case VT_I1: set_signed(static_cast<signed char>(v.cVal)); break;
    case VT_UI1: set_unsigned(v.bVal); break;
    case VT_I2: set_signed(v.iVal); break;
    case VT_UI2: set_unsigned(v.uiVal); break;
    case VT_I4: set_signed(v.lVal); break;
    case VT_UI4: set_unsigned(v.ulVal); break;
    case VT_INT: set_signed(v.intVal); break;
    case VT_UINT: set_unsigned(v.uintVal); break;
    case VT_I8: set_signed(v.llVal); break;
    case VT_UI8: set_unsigned(v.ullVal); break;
    case VT_R4: out.k = kind::real; out.d = v.fltVal; out.single = true; break;
    case VT_R8: out.k = kind::real; out.d = v.dblVal; break;
    case VT_DATE: out.k = kind::real; out.d = v.date; out.date = true; break;
    case VT_BOOL: out.k = kind::boolean; out.b = v.boolVal != VARIANT_FALSE; break;
    case VT_CY: {
        int64_t c = v.cyVal.int64;
        out.k = kind::scaled;
        // CY holds a count of ten-thousandths, so it becomes that magnitude at scale 4: 12.5 is
        // stored as 125000. Negating through uint64_t keeps INT64_MIN from overflowing.
        out.s = scaled_from(c < 0, c < 0 ? 0 - uint64_t(c) : uint64_t(c), 4);
        break;
    }
    case VT_DECIMAL: {
        const DECIMAL& dec = v.decVal;
        // A scale above max_decimal_scale is rejected as E_INVALIDARG.
        if (dec.scale > max_decimal_scale) return E_INVALIDARG;
        out.k = kind::scaled;
        out.s = scaled_from((dec.sign & DECIMAL_NEG) != 0, dec.Lo64, dec.scale);
        // scaled_from takes only the low 64 bits of the mantissa, so the high 32 bits are set
        // afterwards.
        out.s.mag[2] = dec.Hi32;
        break;
    }
    case VT_BSTR:
        out.k = kind::text;
        // A null BSTR reads as empty text.
        out.text = v.bstrVal ? std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal)) : std::u16string_view();
        break;
    case VT_ERROR: out.k = kind::error; out.scode = v.scode; break;
    default: return DISP_E_TYPEMISMATCH; // NULL, interfaces, arrays, records
    }
    return S_OK;
}

// An integer result before its range check: sign and magnitude cover both
// int64 and uint64.
struct wide_integer {
    bool negative = false;
    uint64_t magnitude = 0;
};

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4; for -2.5 the floor is -3, which is
// odd, so the result is -2.
double round_half_even(double x)
{
    double floor = std::floor(x);
    double fraction = x - floor; // exact for every double
    if (fraction > 0.5) return floor + 1;
    if (fraction < 0.5) return floor;
    return std::fmod(floor, 2) == 0 ? floor : floor + 1;
}

HRESULT integer_from_real(double d, wide_integer& out)
{
    // NaN has no integer value and is reported as overflow.
    if (std::isnan(d)) return DISP_E_OVERFLOW;
    double r = round_half_even(d);
    double magnitude = std::fabs(r);
    // 2^64 is exact as a double; anything at or above it, infinity included, overflows, and
    // everything below converts to uint64_t with a defined result.
    if (magnitude >= 18446744073709551616.0) return DISP_E_OVERFLOW; // 2^64
    out.negative = r < 0;
    out.magnitude = uint64_t(magnitude);
    return S_OK;
}

HRESULT integer_from_scaled(scaled_number s, wide_integer& out)
{
    // The value is brought to scale 0 and must then fit in 64 bits; a failure at either step is an
    // overflow.
    if (!rescale(s, 0) || !s.fits_64()) return DISP_E_OVERFLOW;
    out.negative = s.negative;
    out.magnitude = s.low_64();
    return S_OK;
}

HRESULT to_wide_integer(const scalar& v, wide_integer& out)
{
    using kind = scalar::kind;
    switch (v.k) {
    // An empty source converts to 0.
    case kind::empty: out = {}; return S_OK;
    case kind::signed_integer:
        out.negative = v.i < 0;
        // Negating through uint64_t gives INT64_MIN its magnitude 2^63 without overflowing.
        out.magnitude = v.i < 0 ? 0 - uint64_t(v.i) : uint64_t(v.i);
        return S_OK;
    case kind::unsigned_integer: out = {false, v.u}; return S_OK;
    case kind::real: return integer_from_real(v.d, out);
    case kind::scaled: return integer_from_scaled(v.s, out);
    case kind::text: {
        // Exact digits round exactly; a text beyond DECIMAL's reach goes through its nearest double.
        parsed_number n;
        HRESULT hr = parse_number(v.text, n);
        if (FAILED(hr)) return hr;
        return n.exact ? integer_from_scaled(n.scaled, out) : integer_from_real(n.real, out);
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

struct integer_target {
    int bits;
    bool is_signed;
};

// Only integer targets reach this from write_integer, so the default stands for VT_UI8.
integer_target integer_shape(VARTYPE vt)
{
    switch (vt) {
    case VT_I1: return {8, true};
    case VT_UI1: return {8, false};
    case VT_I2: return {16, true};
    case VT_UI2: return {16, false};
    case VT_I4: case VT_INT: return {32, true};
    case VT_UI4: case VT_UINT: return {32, false};
    case VT_I8: return {64, true};
    default: return {64, false}; // VT_UI8
    }
}

// Keeps the low bits for the width. Converting through the unsigned type of that width keeps the
// two's-complement pattern, so bits 0xFF stored as VT_I1 read back as -1.
void store_integer_bits(VARIANT& out, VARTYPE vt, uint64_t bits)
{
    out.vt = vt;
    out.llVal = 0;
    switch (vt) {
    case VT_I1: out.cVal = CHAR(int8_t(uint8_t(bits))); break;
    case VT_UI1: out.bVal = BYTE(bits); break;
    case VT_I2: out.iVal = SHORT(uint16_t(bits)); break;
    case VT_UI2: out.uiVal = USHORT(bits); break;
    case VT_I4: out.lVal = LONG(uint32_t(bits)); break;
    case VT_INT: out.intVal = INT(uint32_t(bits)); break;
    case VT_UI4: out.ulVal = ULONG(bits); break;
    case VT_UINT: out.uintVal = UINT(bits); break;
    case VT_I8: out.llVal = LONGLONG(bits); break;
    default: out.ullVal = bits; break;
    }
}

HRESULT write_integer(const scalar& v, VARTYPE vt, VARIANT& out)
{
    integer_target shape = integer_shape(vt);
    // Shifting by 64 is undefined, so the 64-bit mask is built directly; 8 bits give 0xFF.
    uint64_t all_ones = shape.bits == 64 ? ~uint64_t(0) : (uint64_t(1) << shape.bits) - 1;

    // VARIANT_TRUE is -1 in every width; an unsigned target keeps the bits (255 for VT_UI1).
    if (v.k == scalar::kind::boolean) {
        store_integer_bits(out, vt, v.b ? all_ones : 0);
        return S_OK;
    }
    // An error code is a 32-bit value; only the 32-bit targets can hold it.
    if (v.k == scalar::kind::error) {
        if (shape.bits != 32) return DISP_E_TYPEMISMATCH;
        // Stored bit for bit, so an error code with the high bit set reads back as a negative
        // VT_I4 or VT_INT.
        store_integer_bits(out, vt, uint32_t(v.scode));
        return S_OK;
    }
    wide_integer n;
    HRESULT hr = to_wide_integer(v, n);
    if (FAILED(hr)) return hr;

    uint64_t bits;
    if (shape.is_signed) {
        // For 16 bits the limit is 32768: a negative magnitude up to 32768 fits (-32768), a
        // positive one only up to 32767.
        uint64_t limit = uint64_t(1) << (shape.bits - 1); // |min|; max is limit - 1
        if (n.negative ? n.magnitude > limit : n.magnitude >= limit) return DISP_E_OVERFLOW;
        // Negative values become their two's complement within the width: magnitude 1 in 8 bits
        // gives 0xFF.
        bits = n.negative ? (0 - n.magnitude) & all_ones : n.magnitude;
    } else {
        // A negative sign with magnitude 0 is zero and is accepted; any other negative value
        // overflows an unsigned target.
        if (n.negative && n.magnitude != 0) return DISP_E_OVERFLOW;
        if (n.magnitude > all_ones) return DISP_E_OVERFLOW;
        bits = n.magnitude;
    }
    store_integer_bits(out, vt, bits);
    return S_OK;
}

// The double is found by formatting the exact decimal and parsing that text, so it matches what
// the same digits as text would give.
HRESULT real_from_scaled(const scaled_number& s, double& out)
{
    parsed_number n;
    std::string text = to_decimal_text(s);
    HRESULT hr = parse_number(std::u16string(text.begin(), text.end()), n);
    out = n.real;
    return hr;
}

HRESULT to_real(const scalar& v, double& out)
{
    using kind = scalar::kind;
    switch (v.k) {
    case kind::empty: out = 0; return S_OK;
    // True is -1, as VARIANT_TRUE is.
    case kind::boolean: out = v.b ? -1.0 : 0.0; return S_OK;
    case kind::signed_integer: out = double(v.i); return S_OK;
    case kind::unsigned_integer: out = double(v.u); return S_OK;
    case kind::real: out = v.d; return S_OK;
    case kind::scaled: return real_from_scaled(v.s, out);
    case kind::text: {
        parsed_number n;
        HRESULT hr = parse_number(v.text, n);
        if (SUCCEEDED(hr)) out = n.real;
        return hr;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT write_real(const scalar& v, VARTYPE vt, VARIANT& out)
{
    if (vt == VT_DATE && v.k == scalar::kind::text) return DISP_E_TYPEMISMATCH; // no date parser yet
    double d;
    HRESULT hr = to_real(v, d);
    if (FAILED(hr)) return hr;
    out.vt = vt;
    // llVal is zeroed so a 4-byte float leaves no stale bytes beside it.
    out.llVal = 0;
    if (vt == VT_R4) {
        // Halfway between FLT_MAX and 2^128 already rounds to infinity.
        if (std::isfinite(d) && std::fabs(d) >= 0x1.ffffffp+127) return DISP_E_OVERFLOW;
        // Infinities and NaN pass the check above and stay infinite or NaN as a float.
        out.fltVal = float(d);
    } else if (vt == VT_DATE) {
        out.date = d;
    } else {
        out.dblVal = d;
    }
    return S_OK;
}

HRESULT write_currency(const scalar& v, VARIANT& out)
{
    using kind = scalar::kind;
    scaled_number s;
    switch (v.k) {
    case kind::empty: break;
    // True becomes a negative magnitude of 1 at scale 0, so it converts to -1.0000.
    case kind::boolean: s = scaled_from(v.b, v.b ? 1 : 0, 0); break;
    case kind::signed_integer: s = scaled_from(v.i < 0, v.i < 0 ? 0 - uint64_t(v.i) : uint64_t(v.i), 0); break;
    case kind::unsigned_integer: s = scaled_from(false, v.u, 0); break;
    case kind::scaled: s = v.s; break;
    case kind::real:
    case kind::text: {
        double d = v.d;
        if (v.k == kind::text) {
            parsed_number n;
            HRESULT hr = parse_number(v.text, n);
            if (FAILED(hr)) return hr;
            if (n.exact) {
                s = n.scaled;
                break;
            }
            d = n.real;
        }
        // The product is rounded to whole ten-thousandths, ties to even; 1.5 becomes 15000.
        double units = round_half_even(d * 10000.0);
        // The test is written as a negated range so that NaN also fails and reports overflow; the
        // range is [-2^63, 2^63).
        if (!(units >= -9223372036854775808.0 && units < 9223372036854775808.0)) return DISP_E_OVERFLOW;
        out.vt = VT_CY;
        out.cyVal.int64 = int64_t(units);
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
    // After rescaling to four decimal places the magnitude must fit the signed 64-bit range: up to
    // 2^63 when negative, below it otherwise.
    if (!rescale(s, 4) || !s.fits_64()) return DISP_E_OVERFLOW;
    uint64_t m = s.low_64();
    uint64_t limit = uint64_t(1) << 63;
    if (s.negative ? m > limit : m >= limit) return DISP_E_OVERFLOW;
    out.vt = VT_CY;
    out.cyVal.int64 = s.negative ? int64_t(0 - m) : int64_t(m);
    return S_OK;
}

HRESULT to_bool(const scalar& v, bool& value)
{
    using kind = scalar::kind;
    switch (v.k) {
    case kind::empty: value = false; return S_OK;
    case kind::boolean: value = v.b; return S_OK;
    case kind::signed_integer: value = v.i != 0; return S_OK;
    case kind::unsigned_integer: value = v.u != 0; return S_OK;
    case kind::real: value = v.d != 0; return S_OK; // NaN counts as true
    case kind::scaled: value = !v.s.is_zero(); return S_OK;
    case kind::text: {
        // Blanks are trimmed, then "true" and "false" are matched without regard to case; any
        // other text must parse as a number and is true when nonzero.
        std::u16string_view t = trim_blanks(v.text);
        if (equals_ascii_nocase(t, "true")) value = true;
        else if (equals_ascii_nocase(t, "false")) value = false;
        else {
            parsed_number n;
            HRESULT hr = parse_number(t, n);
            if (FAILED(hr)) return hr;
            value = n.exact ? !n.scaled.is_zero() : n.real != 0;
        }
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT write_text(const scalar& v, USHORT flags, VARIANT& out)
{
    using kind = scalar::kind;
    std::string text;
    switch (v.k) {
    case kind::empty: break;
    case kind::boolean:
        // With VARIANT_ALPHABOOL the text is True or False, otherwise -1 or 0.
        text = (flags & VARIANT_ALPHABOOL) ? (v.b ? "True" : "False") : (v.b ? "-1" : "0");
        break;
    case kind::signed_integer: text = format_integer(v.i); break;
    case kind::unsigned_integer: text = format_unsigned(v.u); break;
    case kind::real:
        if (v.date) return DISP_E_TYPEMISMATCH; // no date formatter yet
        // A VT_R4 source gets 7 significant digits, other reals 15.
        text = format_real(v.d, v.single ? 7 : 15);
        break;
    case kind::scaled: text = to_decimal_text(v.s); break;
    default: return DISP_E_TYPEMISMATCH;
    }
    std::u16string wide(text.begin(), text.end()); // ASCII only
    BSTR b = SysAllocStringLen(wide.data(), UINT(wide.size()));
    if (!b) return E_OUTOFMEMORY;
    out.vt = VT_BSTR;
    out.bstrVal = b;
    return S_OK;
}

// Writes src as type vt into the empty VARIANT `out`, which stays empty on failure.
HRESULT convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& out)
{
    // A null converts to no other type; a same-type copy of a null is made by change_type before
    // this is reached.
    if (src.vt == VT_NULL) return DISP_E_TYPEMISMATCH;
    scalar v;
    HRESULT hr = read_scalar(src, v);
    if (FAILED(hr)) return hr;
    switch (vt) {
    case VT_I1: case VT_UI1: case VT_I2: case VT_UI2: case VT_I4: case VT_UI4: case VT_INT: case VT_UINT:
    case VT_I8: case VT_UI8:
        return write_integer(v, vt, out);
    case VT_R4: case VT_R8: case VT_DATE:
        return write_real(v, vt, out);
    case VT_CY:
        return write_currency(v, out);
    case VT_BOOL: {
        bool value = false;
        hr = to_bool(v, value);
        if (SUCCEEDED(hr)) {
            out.vt = VT_BOOL;
            out.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return hr;
    }
    case VT_BSTR:
        return write_text(v, flags, out);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

HRESULT change_type(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    if (!dst || !src) return E_INVALIDARG;
    // Both the source type and the requested type must be codes a VARIANT may carry.
    if (!is_variant_type(src->vt) || !is_variant_type(vt)) return DISP_E_BADVARTYPE;

    VARIANT result;
    std::memset(&result, 0, sizeof result); // no stray bytes beside a narrow value
    VariantInit(&result);
    HRESULT hr;
    // Same-type requests copy the source as it is, by-reference forms included; converting a
    // VARIANT onto itself to its own type does nothing.
    if (src->vt == vt) {
        if (dst == src) return S_OK;
        hr = VariantCopy(&result, src);
    } else {
        VARIANT view;
        hr = dereference(*src, view);
        // After dereferencing, the view may already have the requested type: VT_BYREF|VT_I4 to
        // VT_I4 copies the referenced value.
        if (SUCCEEDED(hr)) hr = view.vt == vt ? VariantCopy(&result, &view) : convert(view, flags, vt, result);
    }
    // If dst cannot be cleared, the finished result is freed and dst keeps its old contents.
    if (SUCCEEDED(hr)) hr = VariantClear(dst);
    if (FAILED(hr)) {
        VariantClear(&result);
        return hr;
    }
    *dst = result;
    return S_OK;
}

} // namespace

extern "C" HRESULT VariantChangeType(VARIANTARG* dst, const VARIANTARG* src, USHORT flags, VARTYPE vt)
{
    return change_type(dst, src, flags, vt);
}

// Numbers are read and written with '.' whatever the locale, so lcid changes nothing.
extern "C" HRESULT VariantChangeTypeEx(VARIANTARG* dst, const VARIANTARG* src, LCID, USHORT flags, VARTYPE vt)
{
    return change_type(dst, src, flags, vt);
}
