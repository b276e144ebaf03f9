// One result column of a selection or attribute table. Every buffer inside the
// four PROPVARIANTs is CoTaskMem memory, so PropVariantClear on each frees it
// all; the receiver owns the record and frees it.
#pragma once

#include "wide_string.h"

#include "winc/propvariant.h"

#include <cstdint>

namespace tess {

namespace column_kind {
inline constexpr int32_t integer = 1;
inline constexpr int32_t real = 2;
inline constexpr int32_t date = 3; // seconds since 1970-01-01 00:00
inline constexpr int32_t string = 4;
inline constexpr int32_t point = 5;
inline constexpr int32_t multipoint = 6;
inline constexpr int32_t polyline = 7;
inline constexpr int32_t polygon = 8;
} // namespace column_kind

struct column_record {
    PROPVARIANT data{};
    // VT_EMPTY, or VT_VECTOR|VT_LPSTR: names of the elements of data.
    PROPVARIANT part_names{};
    // VT_EMPTY, or VT_VECTOR|VT_VARIANT: values of attributes to set on the column.
    PROPVARIANT attr_values{};
    // VT_EMPTY, or VT_VECTOR|VT_LPSTR: the names of those attributes.
    PROPVARIANT attr_names{};
    int32_t kind = 0;
    // The field name as the caller asked for it.
    wide_string name;
};

// Clears data, part_names, attr_values and attr_names in that order (which
// frees every buffer inside them) and deletes the record; null does nothing.
// Both libraries free records: each frees those it still holds.
inline void free_column_record(column_record* record) noexcept
{
    if (!record) return;
    PropVariantClear(&record->data);
    PropVariantClear(&record->part_names);
    PropVariantClear(&record->attr_values);
    PropVariantClear(&record->attr_names);
    delete record;
}

} // namespace tess
