/*
 * Fills attribute columns row by row from host VARIANTs. Each builder's append turns one value
 * into its item type (32-bit integer, double or BSTR). Common host types are read directly and the
 * rest go through VariantChangeType. A missing or unconvertible value becomes the column's missing
 * marker, while an out-of-memory conversion or a failed push makes append return false. finish,
 * shared through row_array_builder, hands the filled array to a new column record.
 */
#include "selection/attribute_column_builders.h"

#include "selection/column_record_ops.h"
#include "selection/missing_values.h"
#include "selection/ole_date.h"
#include "selection/propvariant_makers.h"

#include "winc/atl.h"

namespace tess {

namespace {

bool is_missing(const VARIANT& value) { return value.vt == VT_EMPTY || value.vt == VT_NULL; }

// A converted copy of the value, or VT_EMPTY when it does not convert.
// Running out of memory is not a value that does not convert: it is reported.
struct conversion {
    CComVariant value;
    bool out_of_memory = false;
};

conversion convert(const VARIANT& value, VARTYPE type)
{
    conversion result;
    const HRESULT hr = VariantChangeType(&result.value, &value, 0, type);
    // Only E_OUTOFMEMORY is kept apart; any other failure simply means the value does not convert.
    result.out_of_memory = hr == E_OUTOFMEMORY;
    // Clearing leaves result.value as VT_EMPTY, so the callers' vt checks read a failure as not
    // converted.
    if (FAILED(hr)) VariantClear(&result.value);
    return result;
}

} // namespace

template <class Item>
column_record* row_array_builder<Item>::finish()
{
    // The array is handed over as is, and items_ is nulled because the record now owns the block.
    PROPVARIANT data = pv_vector(items_, static_cast<ULONG>(count_));
    items_ = nullptr;
    forget_rows();
    return make_column_record(name_, kind_, data, PROPVARIANT{});
}

// Explicit instantiations for the three item types used below, since the template's finish is
// defined only in this file.
template class row_array_builder<int32_t>;
template class row_array_builder<double>;
template class row_array_builder<BSTR>;

int_column_builder::int_column_builder(wide_string name) : row_array_builder(std::move(name), column_kind::integer) {}

bool int_column_builder::append(VARIANT& value)
{
    if (is_missing(value)) return push(missing_integer);
    if (value.vt == VT_I4) return push(value.lVal);
    if (value.vt == VT_I2) return push(value.iVal);
    conversion converted = convert(value, VT_I4);
    if (converted.out_of_memory) return false;
    // A value that fails to convert is cleared, fails the VT_I4 check and is stored as
    // missing_integer; a text of "abc" is one such value.
    return push(converted.value.vt == VT_I4 ? converted.value.lVal : missing_integer);
}

double_column_builder::double_column_builder(wide_string name, int32_t kind)
    : row_array_builder(std::move(name), kind)
{
}

bool double_column_builder::append(VARIANT& value)
{
    if (is_missing(value)) return push(missing_real());
    double number = missing_real();
    // The host's own types are read directly, as VariantChangeType would
    // convert them; a VT_DATE is its OLE day number, which a date column
    // turns into seconds below.
    switch (value.vt) {
    case VT_R8: number = value.dblVal; break;
    case VT_DATE: number = value.date; break;
    case VT_R4: number = value.fltVal; break;
    case VT_I4: number = value.lVal; break;
    case VT_I2: number = value.iVal; break;
    default: {
        conversion converted = convert(value, VT_R8);
        if (converted.out_of_memory) return false;
        if (converted.value.vt != VT_R8) return push(missing_real());
        number = converted.value.dblVal;
    }
    }
    // A failed conversion already returned missing_real above, so only real numbers reach
    // ole_date_to_seconds.
    return push(kind_ == column_kind::date ? ole_date_to_seconds(number) : number);
}

string_column_builder::string_column_builder(wide_string name) : row_array_builder(std::move(name), column_kind::string) {}

string_column_builder::~string_column_builder()
{
    // Only the first count_ entries were pushed, and SysFreeString accepts the null entries left
    // by missing values.
    for (size_t i = 0; i < count_; ++i) SysFreeString(items_[i]);
}

bool string_column_builder::append(VARIANT& value)
{
    if (is_missing(value)) return push(nullptr);
    if (value.vt == VT_BSTR) {
        // The string is moved, not copied. After a successful push the input is emptied, so its
        // owner does not free the BSTR the column now holds. On failure the input keeps its
        // string.
        if (!push(value.bstrVal)) return false;
        value.bstrVal = nullptr;
        value.vt = VT_EMPTY;
        return true;
    }
    conversion converted = convert(value, VT_BSTR);
    if (converted.out_of_memory) return false;
    if (converted.value.vt != VT_BSTR) return push(nullptr);
    if (!push(converted.value.bstrVal)) return false;
    // The same hand-over from the converted copy keeps CComVariant's destructor off the pushed
    // BSTR.
    converted.value.bstrVal = nullptr;
    converted.value.vt = VT_EMPTY;
    return true;
}

} // namespace tess
