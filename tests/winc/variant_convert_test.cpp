/*
 * Checks VariantChangeType and VariantChangeTypeEx across numeric, boolean, currency, decimal,
 * date, text, interface, error and by-reference values. Builders such as typed, i4 and decimal
 * make zero-filled source VARIANTs on the stack, and held wraps each destination so VariantClear
 * runs at scope exit. integer_of reads any integer result back as int64, so one table type,
 * integer_case, covers every integer target. The tests fix the rounding rule (halves to even) and
 * the rule that a failed conversion leaves both source and destination untouched, whether the two
 * are separate or the same VARIANT. They also cover in-place conversion and allocation failure
 * injected through winc_fail_allocations_after.
 */
#include "winc/testing.h"
#include "winc/variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A VARIANT that is cleared at the end of the test, so ASan sees every leak.
struct held {
    // The wrapped value: tests assign sources into it directly (in.v = text(...)) and read results
    // back from it.
    VARIANT v;
    // VariantInit leaves v as VT_EMPTY, so a destination that a failed conversion never touched
    // still reads VT_EMPTY, as several tests check.
    held() { VariantInit(&v); }
    // Copying is deleted because two holders would each clear the same VARIANT, freeing its string
    // or releasing its interface twice.
    held(const held&) = delete;
    ~held() { VariantClear(&v); }
    // With this overload a holder passes straight to VariantChangeType as &out, and &value on both
    // sides makes an in-place conversion; the held object's own address would need std::addressof.
    VARIANT* operator&() { return &v; }
};

// VariantInit sets only the type; here the value starts zeroed (null pointers).
VARIANT typed(VARTYPE vt)
{
    VARIANT v;
    // Zeroing the whole union keeps pointer members null and unused bytes fixed, which the memcmp
    // in the overflow test depends on.
    std::memset(&v, 0, sizeof v);
    v.vt = vt;
    return v;
}
// Each builder writes one union member after typed; these sources own nothing, so they need no
// VariantClear.
VARIANT i4(LONG x) { VARIANT v = typed(VT_I4); v.lVal = x; return v; }
VARIANT ui1(BYTE x) { VARIANT v = typed(VT_UI1); v.bVal = x; return v; }
VARIANT i8(LONGLONG x) { VARIANT v = typed(VT_I8); v.llVal = x; return v; }
VARIANT ui8(ULONGLONG x) { VARIANT v = typed(VT_UI8); v.ullVal = x; return v; }
VARIANT r4(float x) { VARIANT v = typed(VT_R4); v.fltVal = x; return v; }
VARIANT r8(double x) { VARIANT v = typed(VT_R8); v.dblVal = x; return v; }
VARIANT date(double x) { VARIANT v = typed(VT_DATE); v.date = x; return v; }
VARIANT boolean(bool x) { VARIANT v = typed(VT_BOOL); v.boolVal = x ? VARIANT_TRUE : VARIANT_FALSE; return v; }
// Units are ten-thousandths because CY keeps four decimals: cy(25000) is 2.5 and cy(-10000) is -1.
VARIANT cy(LONGLONG units) { VARIANT v = typed(VT_CY); v.cyVal.int64 = units; return v; }
VARIANT error(SCODE x) { VARIANT v = typed(VT_ERROR); v.scode = x; return v; }
// The value is digits divided by 10^scale, with digits in the low 64 bits of the mantissa and Hi32
// left zero, so decimal(false, 25, 1) is 2.5.
VARIANT decimal(bool negative, ULONGLONG digits, BYTE scale)
{
    // Starting from VT_EMPTY leaves the DECIMAL fields that are not set below, Hi32 among them, at
    // zero.
    VARIANT v = typed(VT_EMPTY);
    v.decVal.Lo64 = digits;
    v.decVal.scale = scale;
    v.decVal.sign = negative ? DECIMAL_NEG : 0;
    v.vt = VT_DECIMAL; // overlays decVal.wReserved
    return v;
}
// Owned by the caller (clear it).
VARIANT text(const char16_t* s) { VARIANT v = typed(VT_BSTR); v.bstrVal = SysAllocString(s); return v; }

// A null BSTR reads as empty text, the same way the conversions treat it.
std::u16string bstr_text(const VARIANT& v) { return v.bstrVal ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : u""; }
// Each UTF-16 unit is cut to a char, so non-ASCII units lose their high byte; the result only
// labels failure messages.
std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Every integer target read back as int64 (UI8 values used here fit).
int64_t integer_of(const VARIANT& v)
{
    // Reads the union member that matches vt; any non-integer type fails the test and yields 0.
    switch (v.vt) {
    // The cast to signed char sign-extends, so an I1 result of -128 reads as -128 rather than 128,
    // whatever the signedness of cVal's type.
    case VT_I1: return static_cast<signed char>(v.cVal);
    case VT_UI1: return v.bVal;
    case VT_I2: return v.iVal;
    case VT_UI2: return v.uiVal;
    case VT_I4: return v.lVal;
    case VT_UI4: return v.ulVal;
    case VT_INT: return v.intVal;
    case VT_UINT: return v.uintVal;
    case VT_I8: return v.llVal;
    case VT_UI8: return int64_t(v.ullVal);
    default: ADD_FAILURE() << "not an integer type " << v.vt; return 0;
    }
}

// what labels failures; source is converted to target and read back through integer_of for
// comparison with expected.
struct integer_case {
    const char* what;
    VARIANT source;
    VARTYPE target;
    int64_t expected;
};

TEST(VariantChangeType, NumbersRoundToNearestWithHalvesToEven)
{
    // Ties go to the even neighbour, and anything past the tie goes away from it. DATE 7.5 gives
    // 8, cy(-25001) is -2.5001 and gives -3, and the 18-digit DECIMAL lies just above 2.5 and
    // gives 3. Near the limits, 126.5 stays 126 for I1 and -0.5 becomes 0 for UI1, so neither
    // overflows. 9223372036854774784 is the largest double below 2^63 and converts exactly to I8.
    const integer_case cases[] = {
        {"2.5", r8(2.5), VT_I4, 2},          {"3.5", r8(3.5), VT_I4, 4},
        {"-2.5", r8(-2.5), VT_I4, -2},       {"-3.5", r8(-3.5), VT_I4, -4},
        {"0.5", r8(0.5), VT_I2, 0},          {"1.5", r8(1.5), VT_I2, 2},
        {"2.4999", r8(2.4999), VT_I4, 2},    {"2.5000001", r8(2.5000001), VT_I4, 3},
        {"-0.5 to UI1", r8(-0.5), VT_UI1, 0}, {"R4 6.5", r4(6.5f), VT_I8, 6},
        {"DATE 7.5", date(7.5), VT_I4, 8},   {"CY 2.5", cy(25000), VT_I4, 2},
        {"CY 3.5", cy(35000), VT_UI2, 4},    {"CY -2.50001", cy(-25000 - 1), VT_I4, -3},
        {"DECIMAL 2.5", decimal(false, 25, 1), VT_I4, 2},
        {"DECIMAL -3.5", decimal(true, 35, 1), VT_I8, -4},
        {"DECIMAL 2.500000000000000001", decimal(false, 2500000000000000001ull, 18), VT_I4, 3},
        {"126.5 to I1", r8(126.5), VT_I1, 126}, {"-128.5 to I1", r8(-128.5), VT_I1, -128},
        {"254.5 to UI1", r8(254.5), VT_UI1, 254}, {"I8 max - 1023 exact", r8(9223372036854774784.0), VT_I8, 9223372036854774784LL},
    };
    // A fresh holder on each pass clears every result before the next case, so leaks stay
    // traceable to one case.
    for (const auto& c : cases) {
        held out;
        EXPECT_EQ(VariantChangeType(&out, &c.source, 0, c.target), S_OK) << c.what;
        EXPECT_EQ(out.v.vt, c.target) << c.what;
        EXPECT_EQ(integer_of(out.v), c.expected) << c.what;
    }
}

TEST(VariantChangeType, TextRoundsHalvesToEvenOnItsExactDigits)
{
    // Rounding works on the text's exact decimal digits, not on a parsed double. The 20-decimal
    // case would read as exactly 2.5 in a double, yet must give 3, and 25e-1 applies its exponent
    // before rounding. The INT64 limits check full 64-bit parsing where a double would lose the
    // last digits.
    const std::pair<const char16_t*, int64_t> cases[] = {
        {u"2.5", 2}, {u"3.5", 4}, {u"-2.5", -2}, {u"0.5", 0}, {u"2.50000000000000000001", 3},
        {u"25e-1", 2}, {u"9223372036854775807", INT64_MAX}, {u"-9223372036854775808", INT64_MIN},
    };
    for (const auto& [s, expected] : cases) {
        held in, out;
        in.v = text(s);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_I8), S_OK) << narrow(s);
        EXPECT_EQ(out.v.llVal, expected) << narrow(s);
    }
}

// The reader of integer rasters relies on this: a value that does not fit stays
// exactly as the host gave it, type and bits.
TEST(VariantChangeType, OverflowLeavesTheValueUnchangedInPlace)
{
    // The array is not const because one case is patched below and each conversion writes in
    // place.
    struct overflow_case {
        const char* what;
        VARIANT value;
        VARTYPE target;
    } cases[] = {
        {"UI1 200 as I1", ui1(200), VT_I1},
        {"127.5 as I1 rounds to 128", r8(127.5), VT_I1},
        {"255.5 as UI1 rounds to 256", r8(255.5), VT_UI1},
        {"-0.6 as UI1 rounds to -1", r8(-0.6), VT_UI1},
        {"-1 as UI4", i4(-1), VT_UI4},
        {"1e10 as I4", r8(1e10), VT_I4},
        {"NaN as I4", r8(std::nan("")), VT_I4},
        {"2^63 as I8", r8(9223372036854775808.0), VT_I8},
        {"1e300 as R4", r8(1e300), VT_R4},
        {"I8 max as I4", i8(INT64_MAX), VT_I4},
        {"UI8 max as I8", ui8(UINT64_MAX), VT_I8},
        {"CY 128 as I1", cy(1280000), VT_I1},
        {"1e15 as CY", r8(1e15), VT_CY},
        {"I8 min as CY", i8(INT64_MIN), VT_CY},
        {"DECIMAL 2^64 as UI8", decimal(false, 0, 0), VT_UI8},
    };
    // Index 14 is the DECIMAL case: Hi32 = 1 with Lo64 = 0 makes the mantissa 2^64, one past
    // UINT64_MAX, which decimal() alone cannot express.
    cases[14].value.decVal.Hi32 = 1;
    for (auto& c : cases) {
        // A bitwise copy taken before the call, compared with memcmp after it, counts any write to
        // vt or to any union byte as a change.
        VARIANT before = c.value;
        EXPECT_EQ(VariantChangeType(&c.value, &c.value, 0, c.target), DISP_E_OVERFLOW) << c.what;
        EXPECT_EQ(std::memcmp(&before, &c.value, sizeof(VARIANT)), 0) << c.what;
    }
}

TEST(VariantChangeType, FailureLeavesTextSourceAndSeparateDestinationUnchanged)
{
    held value, dst;
    value.v = text(u"300");
    dst.v = text(u"keep");
    BSTR source_text = value.v.bstrVal;
    BSTR kept = dst.v.bstrVal;

    // In place, "300" exceeds UI1's 255; the same BSTR pointer must remain, so the failing call
    // neither freed nor reallocated the text.
    EXPECT_EQ(VariantChangeType(&value, &value, 0, VT_UI1), DISP_E_OVERFLOW);
    EXPECT_EQ(value.v.vt, VT_BSTR);
    EXPECT_EQ(value.v.bstrVal, source_text);
    EXPECT_EQ(bstr_text(value.v), u"300");

    // Into a separate destination that holds a string, 300 exceeds I1; the destination is not
    // cleared before the conversion proves it fits.
    EXPECT_EQ(VariantChangeType(&dst, &value, 0, VT_I1), DISP_E_OVERFLOW);
    EXPECT_EQ(dst.v.vt, VT_BSTR);
    EXPECT_EQ(dst.v.bstrVal, kept);

    held null_value;
    null_value.v = typed(VT_NULL);
    // VT_NULL to I4 is a type mismatch, not an overflow, and again the destination keeps its
    // string.
    EXPECT_EQ(VariantChangeType(&dst, &null_value, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(dst.v.bstrVal, kept);
    EXPECT_EQ(bstr_text(dst.v), u"keep");
}

TEST(VariantChangeType, SuccessReplacesTheOldDestinationAndConvertsInPlace)
{
    held value, dst;
    value.v = text(u" 42 ");
    dst.v = text(u"old text, freed by the conversion");
    // Success frees dst's old BSTR before storing the I4, so the later VariantClear only clears an
    // integer and a leaked string would show. Surrounding spaces in " 42 " are accepted.
    ASSERT_EQ(VariantChangeType(&dst, &value, 0, VT_I4), S_OK);
    EXPECT_EQ(dst.v.vt, VT_I4);
    EXPECT_EQ(dst.v.lVal, 42);
    EXPECT_EQ(bstr_text(value.v), u" 42 "); // a separate source is left alone

    // In place, the source text is freed and replaced by the double.
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_R8), S_OK); // frees the text
    EXPECT_EQ(value.v.vt, VT_R8);
    EXPECT_EQ(value.v.dblVal, 42.0);

    ASSERT_EQ(VariantChangeTypeEx(&value, &value, 0x0407, 0, VT_BSTR), S_OK); // the locale does not matter
    EXPECT_EQ(bstr_text(value.v), u"42");
}

TEST(VariantChangeType, BooleansAreMinusOneAndZero)
{
    // VARIANT_TRUE has every bit set. Signed targets read -1, and unsigned ones keep the pattern:
    // 255 for UI1, 65535 for UI2.
    const integer_case cases[] = {
        {"TRUE as I4", boolean(true), VT_I4, -1},   {"TRUE as I2", boolean(true), VT_I2, -1},
        {"TRUE as I8", boolean(true), VT_I8, -1},   {"FALSE as I4", boolean(false), VT_I4, 0},
        {"TRUE as UI1 keeps the bits", boolean(true), VT_UI1, 255},
        {"TRUE as UI2 keeps the bits", boolean(true), VT_UI2, 65535},
    };
    for (const auto& c : cases) {
        held out;
        ASSERT_EQ(VariantChangeType(&out, &c.source, 0, c.target), S_OK) << c.what;
        EXPECT_EQ(integer_of(out.v), c.expected) << c.what;
    }
    VARIANT t = boolean(true);
    held real, money;
    ASSERT_EQ(VariantChangeType(&real, &t, 0, VT_R8), S_OK);
    EXPECT_EQ(real.v.dblVal, -1.0);
    ASSERT_EQ(VariantChangeType(&money, &t, 0, VT_CY), S_OK);
    // CY scales by 10000, so TRUE (-1) is stored as -10000 units.
    EXPECT_EQ(money.v.cyVal.int64, -10000);

    // Any nonzero value is TRUE. -0.0 equals zero, one CY unit (0.0001) is nonzero, a DECIMAL zero
    // with the sign bit set is still zero, and UI8 2^63 shows that the high bit is not dropped.
    struct to_bool_case {
        const char* what;
        VARIANT source;
        VARIANT_BOOL expected;
    } to_bool[] = {
        {"0", i4(0), VARIANT_FALSE},           {"2", i4(2), VARIANT_TRUE},
        {"-0.0", r8(-0.0), VARIANT_FALSE},     {"0.1", r8(0.1), VARIANT_TRUE},
        {"CY 0.0001", cy(1), VARIANT_TRUE},    {"DECIMAL 0.0", decimal(true, 0, 1), VARIANT_FALSE},
        {"UI8 2^63", ui8(1ull << 63), VARIANT_TRUE},
    };
    for (auto& c : to_bool) {
        held out;
        ASSERT_EQ(VariantChangeType(&out, &c.source, 0, VT_BOOL), S_OK) << c.what;
        EXPECT_EQ(out.v.vt, VT_BOOL) << c.what;
        EXPECT_EQ(out.v.boolVal, c.expected) << c.what;
    }
}

TEST(VariantChangeType, TextAsBooleanTakesWordsInAnyCaseOrNumbers)
{
    // Words match in any case once surrounding spaces are trimmed; other text is read as a number,
    // so "0.0" is FALSE and "-2.5" is TRUE.
    const std::pair<const char16_t*, VARIANT_BOOL> cases[] = {
        {u"True", VARIANT_TRUE}, {u"false", VARIANT_FALSE}, {u" TRUE ", VARIANT_TRUE}, {u"fAlSe", VARIANT_FALSE},
        {u"1", VARIANT_TRUE},    {u"0", VARIANT_FALSE},     {u"0.0", VARIANT_FALSE},   {u"-2.5", VARIANT_TRUE},
    };
    for (const auto& [s, expected] : cases) {
        held in, out;
        in.v = text(s);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_BOOL), S_OK) << narrow(s);
        EXPECT_EQ(out.v.boolVal, expected) << narrow(s);
    }
    // Rejected text leaves the separate destination at the VT_EMPTY that VariantInit gave it.
    for (const char16_t* s : {u"yes", u"", u"truex", u"#TRUE"}) {
        held in, out;
        in.v = text(s);
        EXPECT_EQ(VariantChangeType(&out, &in, 0, VT_BOOL), DISP_E_TYPEMISMATCH) << narrow(s);
        EXPECT_EQ(out.v.vt, VT_EMPTY);
    }
}

TEST(VariantChangeType, EmptyIsZeroFalseAndEmptyTextWhileNullConvertsOnlyToNull)
{
    VARIANT empty = typed(VT_EMPTY);
    // VT_EMPTY converts to zero for every integer width, signed and unsigned.
    for (VARTYPE vt : {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4, VT_INT, VT_UINT, VT_I8, VT_UI8}) {
        held out;
        ASSERT_EQ(VariantChangeType(&out, &empty, 0, vt), S_OK) << vt;
        EXPECT_EQ(integer_of(out.v), 0);
    }
    held real, flag, str, money;
    ASSERT_EQ(VariantChangeType(&real, &empty, 0, VT_R8), S_OK);
    EXPECT_EQ(real.v.dblVal, 0.0);
    ASSERT_EQ(VariantChangeType(&flag, &empty, 0, VT_BOOL), S_OK);
    EXPECT_EQ(flag.v.boolVal, VARIANT_FALSE);
    ASSERT_EQ(VariantChangeType(&money, &empty, 0, VT_CY), S_OK);
    EXPECT_EQ(money.v.cyVal.int64, 0);
    ASSERT_EQ(VariantChangeType(&str, &empty, 0, VT_BSTR), S_OK);
    EXPECT_EQ(str.v.vt, VT_BSTR);
    // Empty becomes a real zero-length BSTR, not a null pointer.
    EXPECT_NE(str.v.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(str.v.bstrVal), 0u);

    VARIANT null = typed(VT_NULL);
    // Null fails for every target except VT_NULL itself, VT_EMPTY included, and stays VT_NULL in
    // place.
    for (VARTYPE vt : {VT_I4, VT_UI1, VT_R8, VT_R4, VT_BOOL, VT_BSTR, VT_DATE, VT_CY, VT_EMPTY}) {
        VARIANT in_place = null;
        EXPECT_EQ(VariantChangeType(&in_place, &in_place, 0, vt), DISP_E_TYPEMISMATCH) << vt;
        EXPECT_EQ(in_place.vt, VT_NULL);
    }
    held copy;
    EXPECT_EQ(VariantChangeType(&copy, &null, 0, VT_NULL), S_OK);
    EXPECT_EQ(copy.v.vt, VT_NULL);
}

struct text_case {
    const char* what;
    VARIANT source;
    const char16_t* expected;
};

TEST(VariantChangeType, NumbersAsTextUseFifteenDigitsAndExponentsForExtremes)
{
    // Doubles print with at most 15 significant digits: 1/3 gives fifteen 3s, and a 16-digit
    // integer rounds to 1.23456789012346E+15. Exponent form starts at 1E+15 and below 0.0001, with
    // at least two exponent digits (1E-05). R4 values print at float precision, so 1.1f reads
    // "1.1". CY and DECIMAL drop trailing zeros, and CY min shows all four decimals.
    const text_case cases[] = {
        {"I4 42", i4(42), u"42"},
        {"I4 -7", i4(-7), u"-7"},
        {"UI1 200", ui1(200), u"200"},
        {"I8 min", i8(INT64_MIN), u"-9223372036854775808"},
        {"UI8 max", ui8(UINT64_MAX), u"18446744073709551615"},
        {"1.5", r8(1.5), u"1.5"},
        {"100", r8(100), u"100"},
        {"-0.25", r8(-0.25), u"-0.25"},
        {"0.1", r8(0.1), u"0.1"},
        {"1/3", r8(1.0 / 3), u"0.333333333333333"},
        {"15-digit integer", r8(123456789012345.0), u"123456789012345"},
        {"16 digits round", r8(1234567890123456.0), u"1.23456789012346E+15"},
        {"1e15", r8(1e15), u"1E+15"},
        {"1e20", r8(1e20), u"1E+20"},
        {"-1.5e300", r8(-1.5e300), u"-1.5E+300"},
        {"0.0001", r8(0.0001), u"0.0001"},
        {"0.00001", r8(0.00001), u"1E-05"},
        {"-0", r8(-0.0), u"0"},
        {"R4 1.1 with a float's digits", r4(1.1f), u"1.1"},
        {"R4 1e20", r4(1e20f), u"1E+20"},
        {"CY 1.2345", cy(12345), u"1.2345"},
        {"CY 1.5", cy(15000), u"1.5"},
        {"CY -1", cy(-10000), u"-1"},
        {"CY min", cy(INT64_MIN), u"-922337203685477.5808"},
        {"DECIMAL 12.50", decimal(false, 1250, 2), u"12.5"},
        {"DECIMAL -0.001", decimal(true, 1, 3), u"-0.001"},
        {"BOOL true", boolean(true), u"-1"},
        {"BOOL false", boolean(false), u"0"},
    };
    for (const auto& c : cases) {
        held out;
        ASSERT_EQ(VariantChangeType(&out, &c.source, 0, VT_BSTR), S_OK) << c.what;
        EXPECT_EQ(out.v.vt, VT_BSTR) << c.what;
        EXPECT_EQ(bstr_text(out.v), c.expected) << c.what;
    }
}

TEST(VariantChangeType, AlphaBoolGivesWords)
{
    // VARIANT_ALPHABOOL switches text output to words; without the flag the same booleans print as
    // -1 and 0.
    for (bool b : {true, false}) {
        VARIANT in = boolean(b);
        held out;
        ASSERT_EQ(VariantChangeType(&out, &in, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
        EXPECT_EQ(bstr_text(out.v), b ? u"True" : u"False");
    }
}

TEST(VariantChangeType, TextAsNumberAcceptsSignsSeparatorsFractionsAndExponents)
{
    // Commas are accepted only between digit groups of the integer part, and a bare leading or
    // trailing point is allowed. 1e-400 underflows to 0 instead of failing, and a 30-digit integer
    // that fits no integer type still reads as a double.
    const std::pair<const char16_t*, double> cases[] = {
        {u" 42 ", 42},         {u"\t+7", 7},           {u"-1,234", -1234},      {u"1,234,567.5", 1234567.5},
        {u"1.5e3", 1500},      {u"2.5E-1", 0.25},      {u".5", 0.5},            {u"5.", 5},
        {u"-0", 0},            {u"1e-400", 0},         {u"0.1", 0.1},           {u"1E+308", 1e308},
        {u"000123", 123},      {u"123456789012345678901234567890", 123456789012345678901234567890.0},
    };
    for (const auto& [s, expected] : cases) {
        held in, out;
        in.v = text(s);
        ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_R8), S_OK) << narrow(s);
        EXPECT_EQ(out.v.dblVal, expected) << narrow(s);
    }
    held in, out;
    in.v = text(u"1.5e3");
    // An exponent is allowed for an integer target too: 1.5e3 is 1500, which fits I2.
    ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_I2), S_OK);
    EXPECT_EQ(out.v.iVal, 1500);
}

TEST(VariantChangeType, MalformedTextIsATypeMismatchAndHugeTextOverflows)
{
    // Each string is rejected for every target tried, and the in-place value stays text.
    // Separators need digits on both sides and may not follow the point, hex and words such as inf
    // are not numbers, and only ASCII digits count.
    for (const char16_t* s : {u"", u"   ", u"abc", u"1.2.3", u"1e", u"1e+", u"--1", u"+-1", u"1 2", u"0x10", u",5",
                              u"5,", u"1,,2", u"12abc", u"inf", u"nan", u".", u"-", u"1,5.2,3", u"\u0661"}) {
        for (VARTYPE vt : {VT_I4, VT_R8, VT_UI1, VT_CY}) {
            held in;
            in.v = text(s);
            EXPECT_EQ(VariantChangeType(&in, &in, 0, vt), DISP_E_TYPEMISMATCH) << narrow(s) << " as " << vt;
            EXPECT_EQ(in.v.vt, VT_BSTR);
        }
    }
    held null_text, out;
    null_text.v = typed(VT_BSTR); // a null BSTR is an empty text
    EXPECT_EQ(VariantChangeType(&out, &null_text, 0, VT_I4), DISP_E_TYPEMISMATCH);

    // Well-formed text beyond a target's range is an overflow, not a mismatch, and the in-place
    // text survives. 256 tops UI1's 255, 9223372036854775808 is INT64_MAX + 1, and 1e15 exceeds
    // CY's largest whole value, 922337203685477.
    for (auto [s, vt] : {std::pair{u"1e400", VT_R8}, {u"-1e400", VT_R8}, {u"1e39", VT_R4}, {u"256", VT_UI1},
                         {u"-1", VT_UI4}, {u"9223372036854775808", VT_I8}, {u"1e30", VT_I8}, {u"1e15", VT_CY}}) {
        held in;
        in.v = text(s);
        EXPECT_EQ(VariantChangeType(&in, &in, 0, vt), DISP_E_OVERFLOW) << narrow(s) << " as " << vt;
        EXPECT_EQ(bstr_text(in.v), s);
    }
}

TEST(VariantChangeType, CurrencyKeepsFourDecimalsRoundingHalvesToEven)
{
    // 1.23456 rounds to 1.2346 (12346 units). DECIMAL 1.00005 is an exact half and goes to the
    // even 1.0000, while 1.00015 goes to 1.0002. 922337203685477 is the largest whole number CY
    // holds.
    const std::pair<VARIANT, LONGLONG> cases[] = {
        {r8(1.23456), 12346}, {i4(-3), -30000}, {r8(-0.5), -5000},
        {decimal(false, 100005, 5), 10000}, {decimal(false, 100015, 5), 10002}, {i8(922337203685477), 9223372036854770000},
    };
    for (const auto& [source, units] : cases) {
        held out;
        ASSERT_EQ(VariantChangeType(&out, &source, 0, VT_CY), S_OK);
        EXPECT_EQ(out.v.cyVal.int64, units);
    }
    held in, out;
    in.v = text(u"1.00005"); // exact digits: a true half
    ASSERT_EQ(VariantChangeType(&out, &in, 0, VT_CY), S_OK);
    EXPECT_EQ(out.v.cyVal.int64, 10000);
}

TEST(VariantChangeType, DateAndDoubleShareTheirBitsButDateHasNoTextYet)
{
    // DATE and R8 convert both ways keeping the same double, while DATE to text and text to DATE
    // are both type mismatches that leave the text intact.
    VARIANT d = date(45000.25);
    held real;
    ASSERT_EQ(VariantChangeType(&real, &d, 0, VT_R8), S_OK);
    EXPECT_EQ(real.v.dblVal, 45000.25);
    ASSERT_EQ(VariantChangeType(&real, &real, 0, VT_DATE), S_OK);
    EXPECT_EQ(real.v.vt, VT_DATE);
    EXPECT_EQ(real.v.date, 45000.25);

    held str;
    EXPECT_EQ(VariantChangeType(&str, &d, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    str.v = text(u"2023-03-15");
    EXPECT_EQ(VariantChangeType(&str, &str, 0, VT_DATE), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bstr_text(str.v), u"2023-03-15");
}

// A minimal object that counts its references.
struct counted : IUnknown {
    ULONG refs = 1;
    // Only IID_IUnknown is answered, and answering adds a reference, so any query made during a
    // copy would show in refs.
    HRESULT QueryInterface(REFIID riid, void** out) override
    {
        *out = riid == IID_IUnknown ? this : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Never deletes, so the stack object can be checked after every holder lets go.
    ULONG Release() override { return --refs; }
};

TEST(VariantChangeType, InterfacesDoNotConvertButCopyAsThemselves)
{
    counted object;
    VARIANT unknown = typed(VT_UNKNOWN);
    unknown.punkVal = &object;
    // Each failed conversion must leave no extra reference behind, so refs stays at 1 after every
    // attempt.
    for (VARTYPE vt : {VT_I4, VT_R8, VT_BOOL, VT_BSTR, VT_DISPATCH}) {
        held out;
        EXPECT_EQ(VariantChangeType(&out, &unknown, 0, vt), DISP_E_TYPEMISMATCH) << vt;
        EXPECT_EQ(object.refs, 1u);
    }
    // A VT_DISPATCH with a null pointer is also a type mismatch, not a crash or an invalid
    // argument.
    VARIANT dispatch = typed(VT_DISPATCH);
    held out;
    EXPECT_EQ(VariantChangeType(&out, &dispatch, 0, VT_I4), DISP_E_TYPEMISMATCH);
    {
        held copy;
        // Converting to the same interface type copies the pointer and adds one reference, and
        // copy's VariantClear at the closing brace brings refs back to 1.
        ASSERT_EQ(VariantChangeType(&copy, &unknown, 0, VT_UNKNOWN), S_OK);
        EXPECT_EQ(copy.v.punkVal, &object);
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST(VariantChangeType, ErrorCodesConvertOnlyToThirtyTwoBitIntegers)
{
    // The SCODE passes unchanged to I4 and as the same bits to UI4; every other target, other
    // integer widths included, is a mismatch.
    VARIANT e = error(E_OUTOFMEMORY);
    held as_int, as_uint;
    ASSERT_EQ(VariantChangeType(&as_int, &e, 0, VT_I4), S_OK);
    EXPECT_EQ(as_int.v.lVal, E_OUTOFMEMORY);
    ASSERT_EQ(VariantChangeType(&as_uint, &e, 0, VT_UI4), S_OK);
    EXPECT_EQ(as_uint.v.ulVal, 0x8007000Eu);
    for (VARTYPE vt : {VT_I2, VT_I8, VT_R8, VT_BOOL, VT_BSTR}) {
        held out;
        EXPECT_EQ(VariantChangeType(&out, &e, 0, vt), DISP_E_TYPEMISMATCH) << vt;
    }
}

TEST(VariantChangeType, ByReferenceSourcesAreReadThroughTheirPointers)
{
    double pixel = 2.5;
    VARIANT ref = typed(VT_BYREF | VT_R8);
    ref.pdblVal = &pixel;
    // In place, the double is read through pdblVal and rounded from 2.5 to 2. The variant becomes
    // a plain I4, and pixel is never written.
    ASSERT_EQ(VariantChangeType(&ref, &ref, 0, VT_I4), S_OK);
    EXPECT_EQ(ref.vt, VT_I4);
    EXPECT_EQ(ref.lVal, 2);
    EXPECT_EQ(pixel, 2.5); // the referenced memory is not the variant's

    held owned_text;
    owned_text.v = text(u"17");
    VARIANT text_ref = typed(VT_BYREF | VT_BSTR);
    // text_ref borrows owned_text's BSTR; only owned_text clears it.
    text_ref.pbstrVal = &owned_text.v.bstrVal;
    held number, copied;
    ASSERT_EQ(VariantChangeType(&number, &text_ref, 0, VT_UI2), S_OK);
    EXPECT_EQ(number.v.uiVal, 17);
    // Copying text through a reference allocates a new BSTR, so clearing copied cannot free
    // owned_text's string.
    ASSERT_EQ(VariantChangeType(&copied, &text_ref, 0, VT_BSTR), S_OK);
    EXPECT_NE(copied.v.bstrVal, owned_text.v.bstrVal);
    EXPECT_EQ(bstr_text(copied.v), u"17");

    VARIANT inner = i4(5);
    VARIANT variant_ref = typed(VT_BYREF | VT_VARIANT);
    // VT_BYREF | VT_VARIANT is unwrapped to the inner I4 before converting.
    variant_ref.pvarVal = &inner;
    held as_text;
    ASSERT_EQ(VariantChangeType(&as_text, &variant_ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(bstr_text(as_text.v), u"5");

    DECIMAL dec = decimal(false, 35, 1).decVal;
    VARIANT dec_ref = typed(VT_BYREF | VT_DECIMAL);
    dec_ref.pdecVal = &dec;
    held rounded;
    ASSERT_EQ(VariantChangeType(&rounded, &dec_ref, 0, VT_I4), S_OK);
    EXPECT_EQ(rounded.v.lVal, 4);

    // A by-reference type with a null pointer is an invalid argument, and out stays VT_EMPTY.
    VARIANT dangling = typed(VT_BYREF | VT_I4);
    held out;
    EXPECT_EQ(VariantChangeType(&out, &dangling, 0, VT_R8), E_INVALIDARG);
    EXPECT_EQ(out.v.vt, VT_EMPTY);
}

TEST(VariantChangeType, UnknownTypeCodesAreBadVarTypes)
{
    // Type code 15 is rejected as a source here and as a target below, along with vector,
    // VT_VARIANT, VT_LPSTR and out-of-range codes; number stays VT_I4 each time.
    VARIANT bogus = typed(15);
    held out;
    EXPECT_EQ(VariantChangeType(&out, &bogus, 0, VT_I4), DISP_E_BADVARTYPE);
    VARIANT number = i4(1);
    for (VARTYPE vt : {VARTYPE(15), VARTYPE(VT_VECTOR | VT_I4), VARTYPE(VT_VARIANT), VARTYPE(VT_LPSTR), VARTYPE(0x7FF)}) {
        EXPECT_EQ(VariantChangeType(&number, &number, 0, vt), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(number.vt, VT_I4);
    }
    // A null destination or source pointer is an invalid argument rather than a type error.
    EXPECT_EQ(VariantChangeType(nullptr, &number, 0, VT_I4), E_INVALIDARG);
    EXPECT_EQ(VariantChangeType(&number, nullptr, 0, VT_I4), E_INVALIDARG);
}

TEST(VariantChangeType, SameTypeCopiesDeeply)
{
    held source, copy;
    source.v = text(u"abc");
    copy.v = text(u"replaced");
    // Same type into a separate destination frees "replaced" and makes a new copy of the text
    // rather than sharing the source's pointer.
    ASSERT_EQ(VariantChangeType(&copy, &source, 0, VT_BSTR), S_OK);
    EXPECT_NE(copy.v.bstrVal, source.v.bstrVal);
    EXPECT_EQ(bstr_text(copy.v), u"abc");
    BSTR before = source.v.bstrVal;
    // Same type in place keeps the existing BSTR pointer, so nothing is reallocated.
    ASSERT_EQ(VariantChangeType(&source, &source, 0, VT_BSTR), S_OK);
    EXPECT_EQ(source.v.bstrVal, before);
}

TEST(VariantChangeType, TextThatCannotBeAllocatedLeavesTheValue)
{
    VARIANT number = r8(1.5);
    // With zero successes allowed, the first task-allocator block fails, so the text for 1.5
    // cannot be built. Failures are switched off right after the call so that no other code runs
    // with them on.
    winc_fail_allocations_after(0);
    HRESULT hr = VariantChangeType(&number, &number, 0, VT_BSTR);
    winc_fail_allocations_after(-1);
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_EQ(number.vt, VT_R8);
    EXPECT_EQ(number.dblVal, 1.5);
}

} // namespace
