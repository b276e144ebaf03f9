// The column records a selection hands back, as the benchmarks count and
// free them without turning them into R values.
#pragma once

#include "column_record.h"

#include "winc/propvariant.h"

#include <vector>

namespace tess::bench {

inline void free_records(std::vector<column_record*>& records)
{
    for (column_record* record : records) {
        PropVariantClear(&record->data);
        PropVariantClear(&record->part_names);
        PropVariantClear(&record->attr_values);
        PropVariantClear(&record->attr_names);
        delete record;
    }
    records.clear();
}

// Rows of a record: the length of its vector, or of its first part.
inline long long rows_of(const column_record& record)
{
    const PROPVARIANT& data = record.data;
    if (data.vt != (VT_VECTOR | VT_VARIANT) || record.part_names.vt == VT_EMPTY) return data.caub.cElems;
    if (data.capropvar.cElems == 0) return 0;
    return data.capropvar.pElems[0].caub.cElems;
}

} // namespace tess::bench
